/*
 * Builds the JSON report by plain string concatenation. The report function writes the fixed keys
 * and numbers itself and sends the output and each message through the string encoder, which
 * escapes what JSON forbids and replaces bytes that are not UTF-8.
 */
#include "json.hpp"

#include "source_file.hpp"

namespace tfwrap::cli {

namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

void append_hex_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Copy one well-formed sequence, or replace the offending byte.
      const std::size_t len = utf8_sequence_length(text, i);
      // Stepping over just this byte lets a well-formed sequence right after it still be copied
      // whole.
      if (len == 0) {
        out += kReplacementChar;
        ++i;
      } else {
        out += text.substr(i, len);
        i += len;
      }
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      append_hex_escape(out, c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string expansion_report_json(std::string_view output, const std::vector<Diagnostic>& errors) {
  std::string out = "{\"output\": " + json_string(output) + ", \"errors\": [";
  for (std::size_t k = 0; k < errors.size(); ++k) {
    const Diagnostic& e = errors[k];
    if (k > 0) out += ", ";
    out += "{\"message\": " + json_string(e.message);
    out += ", \"line\": " + std::to_string(e.range.begin.line);
    out += ", \"column\": " + std::to_string(e.range.begin.column);
    out += ", \"end_line\": " + std::to_string(e.range.end.line);
    out += ", \"end_column\": " + std::to_string(e.range.end.column) + "}";
  }
  out += "]}\n";
  return out;
}

}  // namespace tfwrap::cli
