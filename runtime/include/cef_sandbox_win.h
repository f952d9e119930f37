#pragma once
// The runtime has no sandbox of its own; the engine runs with --no-sandbox.
