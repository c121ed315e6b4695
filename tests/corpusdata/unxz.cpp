/*
 * Decodes an xz stream with liblzma, with no memory limit, appending each 64 KiB step of output to
 * one array, and returns the bytes only once the decoder reports the stream's end.
 */
#include "unxz.h"

#include <lzma.h>

#include <cstdint>

QByteArray unxz(const QByteArray& packed) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return {};
  stream.next_in = reinterpret_cast<const std::uint8_t*>(packed.constData());
  stream.avail_in = static_cast<size_t>(packed.size());
  QByteArray out;
  lzma_ret ret = LZMA_OK;
  while (ret == LZMA_OK) {
    std::uint8_t buffer[1 << 16];
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    ret = lzma_code(&stream, LZMA_FINISH);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(sizeof buffer - stream.avail_out));
  }
  lzma_end(&stream);
  // Any other result that ends the loop, such as a decoding error, gives an empty array rather
  // than the part decoded so far.
  return ret == LZMA_STREAM_END ? out : QByteArray();
}
