/*
 * Reference counting for the runtime's interfaces: AtomicRefCount keeps an atomic count, and
 * scoped_refptr holds one reference to any type with AddRef and Release. It takes the reference on
 * construction or assignment and gives it back on destruction or reassignment.
 */
#pragma once

#include <atomic>

namespace base {

// Thread-safe reference count for objects shared between the UI, I/O and
// renderer threads.
class AtomicRefCount {
 public:
  AtomicRefCount() : count_(0) {}
  // Relaxed order: taking a reference needs no ordering with other memory.
  void Increment() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // True when the count reached zero.
  bool Decrement() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool IsOne() const { return count_.load(std::memory_order_acquire) == 1; }
  bool IsZero() const { return count_.load(std::memory_order_acquire) == 0; }

 private:
  // Mutable so that const AddRef and Release can still change the count.
  mutable std::atomic<int> count_;
};

// Holds one reference to T for as long as it lives; T provides AddRef/Release.
template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  scoped_refptr() : ptr_(nullptr) {}
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr<T>& r) : ptr_(r.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : ptr_(r.get()) {
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(scoped_refptr<T>&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  ~scoped_refptr() {
    if (ptr_) ptr_->Release();
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }

  scoped_refptr<T>& operator=(T* p) {
    // Takes the new reference before releasing the old one, so assigning the pointer already held
    // cannot free it in between.
    if (p) p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    if (old) old->Release();
    return *this;
  }
  scoped_refptr<T>& operator=(const scoped_refptr<T>& r) { return *this = r.ptr_; }
  template <typename U>
  scoped_refptr<T>& operator=(const scoped_refptr<U>& r) {
    return *this = r.get();
  }
  scoped_refptr<T>& operator=(scoped_refptr<T>&& r) noexcept {
    // A self-move does nothing; otherwise r would be nulled and the object released.
    if (this != &r) {
      T* old = ptr_;
      ptr_ = r.ptr_;
      r.ptr_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  // Exchanges raw pointers without touching either count, so one reference moves each way.
  void swap(T** pp) {
    T* p = ptr_;
    ptr_ = *pp;
    *pp = p;
  }
  void swap(scoped_refptr<T>& r) { swap(&r.ptr_); }

 protected:
  T* ptr_;
};

}  // namespace base
