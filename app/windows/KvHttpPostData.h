// The body of a form post: name and value pairs in GBK bytes, values URL-encoded when asked, joined by "&".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The class library's form encoding, byte by byte: letters, digits and * @ . _ - $ ! ' ( ) stay, the blank becomes
// "+", every other byte "%" and two upper-case hexadecimal digits.
std::string HTTPEncode(std::string_view bytes);

class THTTPPostData {
public:
    // Appends the name, "=" and the value (UTF-8 text, sent in GBK), URL-encoded when Encode is set; with neither
    // flag only the name.
    void Add(const std::string& name, const std::string& value, bool withValue, bool encode);
    void Clear() { pairs_.clear(); }
    int Count() const { return static_cast<int>(pairs_.size()); }
    const std::vector<std::string>& Pairs() const { return pairs_; }

    // The pairs joined by "&"; false, with Body untouched, when there are none.
    bool GetBody(std::string& body) const;
    // The byte length of the joined body.
    std::size_t GetLength() const;

private:
    std::vector<std::string> pairs_;
};
