/*
 * Parses a ZIP archive's end record and central directory once, when it is opened, into a list of
 * entries, then lets the caller walk that list and stream one entry's bytes at a time. Every byte
 * comes through ReadAt, either from a FILE or from a memory block the caller owns, bounded by
 * file_size_. OpenCurrentEntry checks the local header and creates an EntryStream, which pulls
 * compressed bytes through ReadAt, copies stored data or inflates raw deflate with zlib, and
 * checks the running CRC-32 and both sizes when the entry ends. Moving to another entry, reopening
 * or closing discards that stream, so at most one entry is open.
 */
#include "installer/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace korvac {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;
// Fixed parts of each record, before its variable-length name, extra and comment fields.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
// Compressed input is read in chunks of this size, and output is inflated in slices of
// kOutputSlice.
constexpr size_t kInputChunk = 256 * 1024;
constexpr uint32_t kOutputSlice = 256 * 1024;

// ZIP fields are little-endian whatever the host order; `p` needs 2 (or 4) readable bytes.
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Uses the 64-bit seek of each platform, so offsets beyond what a long holds still work. Returns 0
// on success.
int Seek(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

}  // namespace

// Decompression state of the one open entry.
class ZipReader::EntryStream {
 public:
  // Keeps a reference to the reader so it can use ReadAt; the reader owns the stream, which is
  // therefore discarded before the reader. Sizes and CRC come from the central directory entry,
  // not from the local header.
  EntryStream(ZipReader& reader, const Entry& entry, uint64_t data_offset)
      : reader_(reader),
        method_(entry.method),
        expected_crc_(entry.crc),
        file_offset_(data_offset),
        compressed_left_(entry.compressed_size),
        uncompressed_left_(entry.uncompressed_size) {}
  // inflateEnd runs only when inflateInit2 succeeded, which inflating_ records.
  ~EntryStream() {
    if (inflating_) inflateEnd(&zstream_);
  }

  // Stored entries need no buffers, but both their sizes must agree. Deflate entries use negative
  // window bits, because ZIP carries raw deflate with no zlib header or trailer.
  int Start() {
    if (method_ == kMethodStored) {
      if (compressed_left_ != uncompressed_left_) return kSizeMismatch;
      return kOk;
    }
    input_.reset(new (std::nothrow) unsigned char[kInputChunk]);
    if (!input_) return kOutOfMemory;
    if (inflateInit2(&zstream_, -MAX_WBITS) != Z_OK) return kOutOfMemory;
    inflating_ = true;
    return kOk;
  }

  // Errors stick: once a read fails, every later call returns the same code. After the CRC has
  // checked out, reads return 0. `room` is capped at INT_MAX so that the byte count fits the int
  // result.
  int Read(unsigned char* out, uint32_t size) {
    if (failed_ != kOk) return failed_;
    if (checked_) return 0;
    // Never hand out more than the central directory promised.
    const uint32_t room = std::min<uint32_t>({size, uncompressed_left_, INT_MAX});
    // When nothing is left to hand out but the end is not yet checked, a call still goes through
    // with room 0. For example, an empty stored entry's first Read reaches ReadStored and Finish,
    // while a deflate entry probes for surplus output.
    if (room == 0 && uncompressed_left_ > 0) return 0;  // asked for nothing
    const int result = method_ == kMethodStored ? ReadStored(out, room) : ReadDeflated(out, room);
    if (result < 0) failed_ = result;
    return result;
  }

 private:
  // Both counters move together, so file_offset_ always points at the next unread compressed byte.
  // ReadStored relies on Start having made the two sizes equal, and ReadDeflated caps each chunk
  // at compressed_left_.
  bool ReadInput(unsigned char* buffer, uint32_t size) {
    if (!reader_.ReadAt(file_offset_, buffer, size)) return false;
    file_offset_ += size;
    compressed_left_ -= size;
    return true;
  }

  // Stored bytes go straight into the caller's buffer. When the last declared byte is in, the CRC
  // is checked in the same call, so the final chunk can come back as kCrcMismatch instead of a
  // count.
  int ReadStored(unsigned char* out, uint32_t room) {
    if (room > 0) {
      if (!ReadInput(out, room)) return kIoError;
      crc_ = crc32(crc_, out, room);
      uncompressed_left_ -= room;
    }
    if (uncompressed_left_ == 0) {
      const int check = Finish();
      if (check != kOk) return check;
    }
    return static_cast<int>(room);
  }

  // Loops until `room` bytes are produced or the deflate stream ends. Room 0 means every declared
  // byte was already handed out, and the loop only probes for more. Input is refilled only after
  // zlib has used up the previous chunk.
  int ReadDeflated(unsigned char* out, uint32_t room) {
    uint32_t produced = 0;
    while (!stream_ended_ && (produced < room || room == 0)) {
      if (zstream_.avail_in == 0 && compressed_left_ > 0) {
        const uint32_t chunk = std::min<uint32_t>(compressed_left_, kInputChunk);
        if (!ReadInput(input_.get(), chunk)) return kIoError;
        zstream_.next_in = input_.get();
        zstream_.avail_in = chunk;
      }
      // With nothing left to hand out, one spare byte shows whether the
      // stream holds more than the declared size.
      unsigned char spare;
      const bool probing = room == 0;
      // Output goes in slices so that each is checked while still in cache.
      const uint32_t slice = probing ? 1 : std::min<uint32_t>(room - produced, kOutputSlice);
      zstream_.next_out = probing ? &spare : out + produced;
      zstream_.avail_out = slice;
      const uInt before_in = zstream_.avail_in;
      const int z = inflate(&zstream_, Z_NO_FLUSH);
      const uint32_t got = slice - zstream_.avail_out;
      // Any output beyond the declared size means the stream is longer than promised.
      if (probing && got > 0) return kSizeMismatch;
      if (!probing) {
        crc_ = crc32(crc_, out + produced, got);
        produced += got;
      }
      // A Z_BUF_ERROR, or a step that neither used input nor produced output, only means the
      // stream was cut short when no compressed byte is left buffered or in the file. Otherwise
      // the loop goes around and refills.
      if (z == Z_STREAM_END) {
        stream_ended_ = true;
      } else if (z == Z_BUF_ERROR || (z == Z_OK && got == 0 && before_in == zstream_.avail_in)) {
        // No progress: the compressed data ran out before the stream ended.
        if (zstream_.avail_in == 0 && compressed_left_ == 0) return kDataError;
      } else if (z != Z_OK) {
        return kDataError;
      }
    }
    // Subtracted once, after the loop; `produced` never exceeds `room`, which never exceeds
    // uncompressed_left_.
    uncompressed_left_ -= produced;
    if (stream_ended_) {
      // At the stream's end, the declared size must be used up and no compressed byte may remain,
      // either in zlib's buffer or in the file. For example, declaring 10 bytes too many leaves
      // uncompressed_left_ at 10, which fails here.
      if (uncompressed_left_ != 0 || zstream_.avail_in != 0 || compressed_left_ != 0) {
        return kSizeMismatch;
      }
      const int check = Finish();
      if (check != kOk) return check;
    }
    return static_cast<int>(produced);
  }

  // checked_ makes later Reads return 0. A mismatch leaves it false, and Read stores the error in
  // failed_.
  int Finish() {
    if (crc_ != expected_crc_) return kCrcMismatch;
    checked_ = true;
    return kOk;
  }

  ZipReader& reader_;
  uint16_t method_;
  uint32_t expected_crc_;
  uint64_t file_offset_;
  uint32_t compressed_left_;
  uint32_t uncompressed_left_;
  // Starting crc32 from 0 matches zlib's initial value.
  uint32_t crc_ = 0;
  bool inflating_ = false;
  bool stream_ended_ = false;
  bool checked_ = false;
  int failed_ = kOk;
  z_stream zstream_{};
  std::unique_ptr<unsigned char[]> input_;
};

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() { Close(); }

// Closes any archive already open, so a failed Open leaves the reader closed rather than still on
// the previous archive. open_ is set before the size checks so that Close releases the file on
// each failure path.
int ZipReader::Open(const char* path) {
  if (path == nullptr) return kBadParameter;
  Close();
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return kIoError;
  open_ = true;
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    Close();
    return kIoError;
  }
#ifdef _WIN32
  const long long end = _ftelli64(file_);
#else
  const long long end = ftello(file_);
#endif
  if (end < 0) {
    Close();
    return kIoError;
  }
  file_size_ = static_cast<uint64_t>(end);
  const int result = ReadCentralDirectory();
  if (result != kOk) Close();
  return result;
}

// A null pointer with size 0 passes this check, then ReadCentralDirectory refuses it as
// kBadArchive, because it is shorter than an end record.
int ZipReader::OpenMemory(const void* data, size_t size) {
  if (data == nullptr && size > 0) return kBadParameter;
  Close();
  memory_ = static_cast<const unsigned char*>(data);
  file_size_ = size;
  open_ = true;
  const int result = ReadCentralDirectory();
  if (result != kOk) Close();
  return result;
}

// The stream is reset first because it refers to this reader. Closing twice returns kNotOpen the
// second time.
int ZipReader::Close() {
  if (!open_) return kNotOpen;
  stream_.reset();
  const int closed = file_ != nullptr ? std::fclose(file_) : 0;
  open_ = false;
  file_ = nullptr;
  memory_ = nullptr;
  file_size_ = 0;
  entries_.clear();
  positioned_ = false;
  return closed == 0 ? kOk : kIoError;
}

// Written as size > file_size_ - offset so that offset + size cannot overflow; with file size 100,
// offset 90 and size 20, the read fails because 20 > 10. A zero-length memory read is allowed
// without touching memory_.
bool ZipReader::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (offset > file_size_ || size > file_size_ - offset) return false;
  if (file_ == nullptr) {
    if (size > 0) std::memcpy(buffer, memory_ + offset, size);
    return true;
  }
  return Seek(file_, offset) == 0 && std::fread(buffer, 1, size, file_) == size;
}

int ZipReader::ReadCentralDirectory() {
  if (file_size_ < kEndRecordSize) return kBadArchive;

  // The end record sits in the last 22 bytes plus at most a 64 KiB comment;
  // the last signature whose comment reaches exactly to the end wins.
  const size_t tail_size =
      static_cast<size_t>(std::min<uint64_t>(file_size_, kEndRecordSize + kMaxCommentSize));
  std::vector<unsigned char> tail(tail_size);
  if (!ReadAt(file_size_ - tail_size, tail.data(), tail_size)) return kIoError;
  size_t found = SIZE_MAX;
  // Scans backwards from the last place a record can start, tail_size - 22, and takes the first
  // signature whose comment length makes it end exactly at the file's end. For example, a 10-byte
  // comment puts the record at tail_size - 32. The `i-- > 0` form lets the unsigned index reach 0.
  for (size_t i = tail_size - kEndRecordSize + 1; i-- > 0;) {
    if (Le32(&tail[i]) == kEndRecordSignature &&
        i + kEndRecordSize + Le16(&tail[i + 20]) == tail_size) {
      found = i;
      break;
    }
  }
  if (found == SIZE_MAX) return kBadArchive;
  const unsigned char* record = &tail[found];
  const uint64_t record_offset = file_size_ - tail_size + found;
  const uint16_t disk = Le16(record + 4);
  const uint16_t directory_disk = Le16(record + 6);
  const uint16_t entries_here = Le16(record + 8);
  const uint16_t entry_count = Le16(record + 10);
  const uint32_t directory_size = Le32(record + 12);
  const uint32_t directory_offset = Le32(record + 16);
  // Multi-disk archives, and the ZIP64 markers 0xFFFFFFFF for the offset and 0xFFFF for the count,
  // are refused as unsupported.
  if (disk != 0 || directory_disk != 0 || entries_here != entry_count) return kUnsupported;
  if (directory_offset == 0xFFFFFFFF || entry_count == 0xFFFF) return kUnsupported;
  // The directory must end before the end record; the sum is taken in 64 bits so it cannot wrap.
  if (static_cast<uint64_t>(directory_offset) + directory_size > record_offset) return kBadArchive;
  // Kept so that OpenCurrentEntry can require each entry's data to end before the directory.
  central_directory_offset_ = directory_offset;

  std::vector<unsigned char> directory(directory_size);
  if (directory_size > 0 && !ReadAt(directory_offset, directory.data(), directory_size)) {
    return kIoError;
  }
  entries_.reserve(entry_count);
  size_t pos = 0;
  for (uint16_t i = 0; i < entry_count; ++i) {
    // Each header and its variable fields must fit in what is left of directory_size. pos never
    // passes directory_size, so these subtractions cannot underflow.
    if (directory_size - pos < kCentralHeaderSize) return kBadArchive;
    const unsigned char* h = &directory[pos];
    if (Le32(h) != kCentralHeaderSignature) return kBadArchive;
    const size_t name_size = Le16(h + 28);
    // Covers the name, extra and comment lengths; only the name is kept.
    const size_t variable_size = name_size + Le16(h + 30) + Le16(h + 32);
    if (directory_size - pos - kCentralHeaderSize < variable_size) return kBadArchive;
    Entry entry;
    entry.flags = Le16(h + 8);
    entry.method = Le16(h + 10);
    entry.crc = Le32(h + 16);
    entry.compressed_size = Le32(h + 20);
    entry.uncompressed_size = Le32(h + 24);
    entry.local_header_offset = Le32(h + 42);
    // The name is copied with its explicit length, so an embedded NUL is kept and caught later by
    // GetCurrentEntryInfo.
    entry.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), name_size);
    entries_.push_back(std::move(entry));
    pos += kCentralHeaderSize + variable_size;
  }
  return kOk;
}

// Drops any open entry stream. On an empty archive the reader stays unpositioned, and entry calls
// return kEndOfList.
int ZipReader::GoToFirstEntry() {
  if (!open_) return kNotOpen;
  stream_.reset();
  current_ = 0;
  positioned_ = !entries_.empty();
  return positioned_ ? kOk : kEndOfList;
}

// The open entry is closed even when the call then reports the end of the list. Past the last
// entry, positioned_ stays false until GoToFirstEntry.
int ZipReader::GoToNextEntry() {
  if (!open_) return kNotOpen;
  if (!positioned_) return kEndOfList;
  stream_.reset();
  if (current_ + 1 >= entries_.size()) {
    positioned_ = false;
    return kEndOfList;
  }
  ++current_;
  return kOk;
}

int ZipReader::GetCurrentEntryInfo(char* name, uint32_t* compressed_size,
                                   uint32_t* uncompressed_size) {
  if (!open_) return kNotOpen;
  if (!positioned_) return kEndOfList;
  const Entry& entry = entries_[current_];
  if (name != nullptr) {
    // A NUL inside the name would hide the rest of it from every caller.
    if (entry.name.size() >= kNameBufferSize) return kNameTooLong;
    if (entry.name.find('\0') != std::string::npos) return kBadArchive;
    std::memcpy(name, entry.name.c_str(), entry.name.size() + 1);
  }
  if (compressed_size != nullptr) *compressed_size = entry.compressed_size;
  if (uncompressed_size != nullptr) *uncompressed_size = entry.uncompressed_size;
  return kOk;
}

// Any previous stream is dropped first, so after a failed open no entry is open and
// ReadCurrentEntry returns kNotOpen.
int ZipReader::OpenCurrentEntry() {
  if (!open_) return kNotOpen;
  if (!positioned_) return kEndOfList;
  stream_.reset();
  const Entry& entry = entries_[current_];
  if (entry.flags & kFlagEncrypted) return kUnsupported;
  if (entry.method != kMethodStored && entry.method != kMethodDeflate) return kUnsupported;
  if (entry.compressed_size == 0xFFFFFFFF || entry.uncompressed_size == 0xFFFFFFFF ||
      entry.local_header_offset == 0xFFFFFFFF) {
    return kUnsupported;
  }
  unsigned char header[kLocalHeaderSize];
  if (!ReadAt(entry.local_header_offset, header, sizeof(header))) return kBadArchive;
  if (Le32(header) != kLocalHeaderSignature) return kBadArchive;
  // Data starts after the local header's own name and extra lengths, which can differ from the
  // central directory's. For example, a header at 0 with a 10-byte name and no extra field puts
  // the data at 40.
  const uint64_t data_offset = static_cast<uint64_t>(entry.local_header_offset) + kLocalHeaderSize +
                               Le16(header + 26) + Le16(header + 28);
  // Entry data lies before the central directory.
  if (data_offset + entry.compressed_size > central_directory_offset_) return kBadArchive;
  // Stored into stream_ only after Start succeeds.
  auto stream = std::make_unique<EntryStream>(*this, entry, data_offset);
  const int started = stream->Start();
  if (started != kOk) return started;
  stream_ = std::move(stream);
  return kOk;
}

// A null buffer with size 0 passes and reaches Read, which then returns 0 or the result of
// finishing the entry.
int ZipReader::ReadCurrentEntry(void* buffer, uint32_t size) {
  if (stream_ == nullptr) return kNotOpen;
  if (buffer == nullptr && size > 0) return kBadParameter;
  return stream_->Read(static_cast<unsigned char*>(buffer), size);
}

int ZipReader::CloseCurrentEntry() {
  if (stream_ == nullptr) return kNotOpen;
  stream_.reset();
  return kOk;
}

// Static; any code outside Result gives "unknown error".
const char* ZipReader::ErrorText(int code) {
  switch (code) {
    case kOk:
      return "no error";
    case kEndOfList:
      return "no more entries";
    case kIoError:
      return "file cannot be read";
    case kNotOpen:
      return "nothing is open";
    case kBadParameter:
      return "bad parameter";
    case kBadArchive:
      return "not a valid ZIP archive";
    case kUnsupported:
      return "unsupported ZIP feature";
    case kCrcMismatch:
      return "entry data does not match its CRC-32";
    case kSizeMismatch:
      return "entry data does not match its declared size";
    case kDataError:
      return "entry data is corrupt";
    case kNameTooLong:
      return "entry name too long";
    case kOutOfMemory:
      return "out of memory";
    default:
      return "unknown error";
  }
}

}  // namespace korvac
