#pragma once

// How a local test server encodes its replies (ServerLoop.h says why None is the rule): the
// named encoding when the client accepts it, else none.
enum class ReplyCompression { None, Gzip, Brotli };

// The encoding as "Content-Encoding" names it; empty for None.
inline const char* encodingName(ReplyCompression compression)
{
    switch (compression) {
    case ReplyCompression::Gzip: return "gzip";
    case ReplyCompression::Brotli: return "br";
    case ReplyCompression::None: break;
    }
    return "";
}
