// Response bytes in memory as the HTTP reader's connection: lines end at CR, LF or CR LF as on the socket, pieces
// are at most pieceSize bytes, and the end of the bytes is the peer's close.
#pragma once

#include "KvHttp.h"

#include <algorithm>
#include <cerrno>
#include <string>

class THttpMemorySource : public KvHttp::THttpSource {
public:
    explicit THttpMemorySource(std::string bytes, std::size_t pieceSize = 65536)
        : bytes_(std::move(bytes)), pieceSize_(std::max<std::size_t>(pieceSize, 1))
    {
    }

    std::string RecvString(int) override
    {
        std::size_t end = bytes_.find_first_of("\r\n", pos_);
        if (end == std::string::npos) return Closed();
        std::string line = bytes_.substr(pos_, end - pos_);
        pos_ = end + (bytes_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        error_ = 0;
        return line;
    }

    std::string RecvPacket(int, std::size_t maxLength) override
    {
        if (pos_ >= bytes_.size()) return Closed();
        std::string piece = bytes_.substr(pos_, std::min({maxLength, pieceSize_, bytes_.size() - pos_}));
        pos_ += piece.size();
        error_ = 0;
        return piece;
    }

    int LastError() const override { return error_; }
    std::string Rest() const { return bytes_.substr(std::min(pos_, bytes_.size())); }

private:
    std::string Closed()
    {
        pos_ = bytes_.size();
        error_ = ECONNRESET;
        return {};
    }

    std::string bytes_;
    std::size_t pieceSize_;
    std::size_t pos_ = 0;
    int error_ = 0;
};
