#pragma once

/** The memory kernels that the SSE4, SSE3 and SSE2 sets share, built once from SSE2
    instructions. */
namespace kernSse
{
/** Clears n ≥ 1 bytes with 16-byte stores after a naturally aligned head, streaming above 512 KiB
    when sseZeroStreams allows it; returns dst. */
void* kernZeroBytes (void* dst, int n) noexcept;

/** The streaming part of the SSE copies: while a 256 KiB chunk remains, reads one byte of every
    `touchStride` bytes of it (so that its loads hit the cache), then copies it with unaligned loads
    and streaming stores; the last part below 256 KiB likewise from its end down. Copies n rounded
    down to a multiple of 16, fences the stores and returns that count. dst must be on a 16-byte
    boundary. */
int kernCopyBytesStreaming (const unsigned char* src, unsigned char* dst, int n, int touchStride) noexcept;
} // namespace kernSse
