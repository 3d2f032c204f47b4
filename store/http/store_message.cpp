/*
 * Looks up and edits the headers, parameters and content of store messages, and decodes
 * percent-encoded text. Lookups return copies, and an absent name gives an empty string, just as
 * an empty value does. Decoding never fails: malformed escapes stay as text, so a caller that must
 * refuse them asks the separate check on the raw text first.
 */
#include "http/store_message.h"

#include <algorithm>

namespace tq::store {

namespace {

char lower(char c)
{
    // ASCII only and independent of the locale; other bytes pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <class Headers> std::string firstValue(const Headers& headers, std::string_view name)
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

} // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    // Names differing only in ASCII case compare as equivalent, so "Date" and "date" are one key.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

std::string StoreRequest::header(std::string_view name) const
{
    return firstValue(headers, name);
}

std::string StoreRequest::param(const std::string& name) const
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string StoreAnswer::header(std::string_view name) const
{
    return firstValue(headers, name);
}

void StoreAnswer::setHeader(const std::string& name, std::string value)
{
    // Erasing first drops every value held under the name, in whatever case, since emplace alone
    // would not replace one.
    headers.erase(name);
    headers.emplace(name, std::move(value));
}

void StoreAnswer::setContent(std::string content, std::string type)
{
    body = std::move(content);
    contentType = std::move(type);
    // Clearing both leaves the text as the only content, even if a stream was set before.
    stream = nullptr;
    events = nullptr;
}

std::string decodePercent(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%4a" gives 4 * 16 + 10 = 74, the letter J.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        // Only a literal plus becomes a space; "%2B" was decoded above and stays a plus.
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

bool hasMalformedPercent(std::string_view text)
{
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0)
            return true;
    }
    return false;
}

StoreParams parseQueryText(std::string_view text)
{
    StoreParams params;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        // Decoding comes after splitting, so an encoded "%26" or "%3D" cannot split a pair.
        // "a=b=c" gives a the value "b=c", and a bare "a" gets an empty value.
        params.emplace(decodePercent(key, true), decodePercent(value, true));
    }
    return params;
}

} // namespace tq::store
