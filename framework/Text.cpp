/*
 * Converts between texts and numbers as the header describes, and maps tag bytes to characters and
 * back. Val scans the leading number itself and hands only that span to from_chars, or skips
 * from_chars for short whole numbers. Str(double) writes fixed notation that Val reads back.
 * CharacterOfByte and ByteOfCharacter share one table for the bytes 0x80 to 0x9F.
 */
#include "Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace fw {

double Val(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // start is the sign or first digit after the spaces, and the span parsed later runs from there
  // up to i.
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  // The scan stops at the first character that is neither a digit nor the first point, so "12.5.3"
  // reads as 12.5 and "1e5" as 1.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A text with no digit, such as "", "-" or " .", gives 0.
  if (!digits) return 0.0;
  // from_chars takes no leading "+" and reads without a locale.
  size_t from = start;
  if (text[from] == '+') ++from;
  // A whole number of up to 15 digits is exact in a double: the numbers of a tag are read without from_chars.
  const bool negative = text[from] == '-';
  const size_t first = negative ? from + 1 : from;
  // Example: " -42" puts first at the 4 and i two past it, so the loop builds 42 and returns -42.
  // A point, or a 16th digit, sends the text to from_chars instead.
  if (!point && i - first <= 15) {
    int64_t whole = 0;
    for (size_t k = first; k < i; ++k) whole = whole * 10 + (text[k] - '0');
    return negative ? -static_cast<double>(whole) : static_cast<double>(whole);
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data() + from, text.data() + i, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large when a digit other than 0 stands before the point; otherwise too small, which reads as zero.
    bool large = false;
    // Only digits before the point count, so "0.000…01" with hundreds of zeros finds no nonzero
    // digit and reads as signed zero, while a long run of 9s gives signed infinity.
    for (size_t k = first; k < i && text[k] != '.'; ++k) large = large || text[k] != '0';
    if (!large) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // Any other failure reads as 0.
  return result.ec == std::errc() ? value : 0.0;
}

std::string Str(int32_t value) { return std::to_string(value); }

std::string Str(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0.0) return "0";  // also -0
  // Every finite double fits in 400 bytes in fixed form. to_chars without a precision writes the
  // shortest text that reads back as the same value.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

int32_t CInt(double value) {
  if (std::isnan(value)) return 0;
  // The bounds are compared as doubles before the cast, so 3e9 gives the maximum instead of an
  // out-of-range conversion, and 2147483647.5 also saturates.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);  // truncates toward zero
}

double Floor(double value) { return std::floor(value); }

double Round(double value) { return std::round(value); }

int32_t Len(const std::string& text) {
  // A size beyond the int32_t range saturates instead of wrapping to a negative length.
  return text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(text.size());
}

std::string Left(const std::string& text, int32_t count) {
  if (count <= 0) return {};
  return text.substr(0, static_cast<size_t>(count));
}

std::string Right(const std::string& text, int32_t count) {
  if (count <= 0) return {};
  const size_t n = static_cast<size_t>(count);
  // Example: Right("abcdef", 2) takes substr(4), which is "ef"; a count of 10 returns the whole
  // text.
  return n >= text.size() ? text : text.substr(text.size() - n);
}

std::string Chr(int32_t code) {
  if (code < 0 || code > 255) return {};
  // Going through unsigned char turns codes 128 to 255 into the same byte whether or not char is
  // signed.
  return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

std::string Trim(const std::string& text) {
  // Only spaces and NULs are blank; tabs and line ends stay. Example: "\0 ab \0" gives "ab".
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  size_t first = 0;
  size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// The characters of the bytes 0x80 to 0x9F; 0x81, 0x8D, 0x8F, 0x90 and 0x9D stay the controls of their code.
constexpr std::array<char16_t, 32> kBytes80To9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t CharacterOfByte(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kBytes80To9F[byte - 0x80];
  // A byte outside 0x80 to 0x9F stands for the character of the same number.
  return byte;
}

int ByteOfCharacter(char32_t character) {
  // Codes below 0x80 and from 0xA0 to 0xFF are their own byte. Any other character is looked up in
  // the table: if found, it gives 0x80 plus its index, otherwise -1.
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<int>(character);
  for (size_t i = 0; i < kBytes80To9F.size(); ++i) {
    if (kBytes80To9F[i] == character) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace fw
