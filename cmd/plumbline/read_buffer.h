// The read buffer: the one stretch of memory through which a run reads its
// documents and writes its report out.
//
// A readBuffer is kReadBufferBytes (1 MiB) of pages of its own, mapped from
// the system when it is made and given back when it is destroyed, or when the
// process exits; none of them is touched, and so none costs anything, until
// someone writes to it.
// Those who use it take it as a readBufferSpan, the bytes lent to them for
// as long as their call or their object lives, in this order in a run:
//
//  1. the roadmap's line reader, from its open to its close;
//  2. the table's line reader, from its open to its close; every line it
//     hands out is a view into the buffer, valid until the next line;
//  3. the output, which writes the success line or the report through it.
//
// The order is safe because each user is done with the buffer before the
// next one starts, and none keeps anything in it for a later one: the
// roadmap's reader is closed before the table's is opened, and what the run
// keeps of the roadmap (its completed versions) is copied out of the lines;
// the report copies each identifier out of its line as the row is judged, so
// once the table is closed nothing points into the buffer; the output writes
// everything it put in the buffer before it returns. The output finds the
// first pages warm: reading touched them, so a short report touches no new
// page.
//
// This unit knows nothing of what the bytes say.
#ifndef PLUMBLINE_READ_BUFFER_H_
#define PLUMBLINE_READ_BUFFER_H_

#include <cstddef>
#include <span>

namespace plumbline {

inline constexpr std::size_t kReadBufferBytes = std::size_t{1} << 20;

// The buffer's bytes as they are lent: always the whole of one readBuffer.
using readBufferSpan = std::span<char, kReadBufferBytes>;

class readBuffer {
 public:
  // When the pages go back to the system: as the buffer is destroyed, or as
  // the process exits, with all its other memory, which spares the system
  // call for a buffer that lives until then anyway (main's).
  enum class release { onDestruction, atExit };

  // Throws std::bad_alloc when the system has no memory to give, as any
  // allocation does, for main to catch.
  explicit readBuffer(release when = release::onDestruction);
  ~readBuffer();
  readBuffer(const readBuffer&) = delete;
  readBuffer& operator=(const readBuffer&) = delete;

  // The bytes, the same ones for the buffer's whole life. Not zeroed: what a
  // user finds there is whatever the one before left, or zeros on fresh pages.
  readBufferSpan bytes() const { return readBufferSpan(bytes_, kReadBufferBytes); }

 private:
  char* bytes_;
  release release_;
};

}  // namespace plumbline

#endif  // PLUMBLINE_READ_BUFFER_H_
