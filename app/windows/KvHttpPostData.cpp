/*
 * Builds the body of a form post. Add turns each name and value from UTF-8 into GBK bytes,
 * URL-encodes the value through HTTPEncode when asked, and keeps "name=value" as one pair. GetBody
 * joins the pairs with "&", and GetLength computes the joined size without building the body.
 */
#include "KvHttpPostData.h"

#include "Codecs.h"

namespace {

// The bytes HTTPEncode leaves as they are; every byte above 127, as GBK text produces, falls
// outside this set and is percent-encoded.
bool StaysAsIs(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '*': case '@': case '.': case '_': case '-': case '$': case '!': case '\'': case '(': case ')':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string HTTPEncode(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each input byte becomes at most three output bytes.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (StaysAsIs(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            // Example: ',' is 0x2C, so c >> 4 gives '2' and c & 15 gives 'C', producing "%2C".
            out += kHex[c & 15];
        }
    }
    return out;
}

void THTTPPostData::Add(const std::string& name, const std::string& value, bool withValue, bool encode)
{
    std::string pair = kv::Utf8ToGbk(name);
    // Encode alone also adds "=" and the value. An empty value with WithValue set gives "name=".
    if (withValue || encode) {
        const std::string bytes = kv::Utf8ToGbk(value);
        pair += '=';
        pair += encode ? HTTPEncode(bytes) : bytes;
    }
    pairs_.push_back(std::move(pair));
}

bool THTTPPostData::GetBody(std::string& body) const
{
    if (pairs_.empty())
        return false;
    std::string joined = pairs_.front();
    for (std::size_t i = 1; i < pairs_.size(); ++i)
        joined += '&' + pairs_[i];
    body = std::move(joined);
    return true;
}

std::size_t THTTPPostData::GetLength() const
{
    std::size_t length = 0;
    for (const std::string& pair : pairs_)
        length += pair.size();
    // Example: the pairs "a=1" and "b=2" give 3 + 3 + 1 = 7, the length of "a=1&b=2"; the added 1
    // counts the single "&".
    return pairs_.empty() ? 0 : length + pairs_.size() - 1;
}
