/*
 * Loads a source file or standard input whole into memory and indexes where its lines start, so a
 * line number can be turned back into text. Reading goes through one stream helper, and a failure
 * comes back as nullopt with the reason in the caller's ReadFailure. Line numbers count from 1,
 * and columns count code points, not bytes.
 */
#include "source_file.hpp"

#include "syntax/utf8.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace tfwrap::cli {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  return decode_utf8(s, i).length;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Appends nothing on a short first read: the file shrank or was already partly consumed, so the
// string is trimmed to what arrived. After a full read the loop still runs, picking up bytes added
// since fstat and reaching end of file. Files reporting size 0 also take the loop.
bool read_stream(std::FILE* f, std::string& out) {
  // A regular file is read straight into a string of its size; anything
  // else (a pipe) in pieces.
  struct stat info {};
  if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    out.resize(size);
    const std::size_t n = std::fread(out.data(), 1, size, f);
    out.resize(n);
    if (n < size) return std::ferror(f) == 0;
  }
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    out.append(buffer, n);
    if (n < sizeof buffer) return std::ferror(f) == 0;
  }
}

}  // namespace

SourceFile::SourceFile(std::string name, std::string text)
    : name_(std::move(name)), text_(std::move(text)) {
  line_starts_.push_back(0);
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));) {
    ++p;
    line_starts_.push_back(static_cast<std::size_t>(p - begin));
  }
}

std::string_view SourceFile::line(std::uint32_t number) const {
  if (number == 0 || number > line_starts_.size()) return {};
  const std::size_t begin = line_starts_[number - 1];
  std::size_t end = number < line_starts_.size() ? line_starts_[number] - 1 : text_.size();
  // The bound keeps an empty line from looking at the byte before its own start.
  if (end > begin && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(begin, end - begin);
}

SourcePos SourceFile::end_pos() const {
  const auto last = static_cast<std::uint32_t>(line_starts_.size());
  return SourcePos{last, static_cast<std::uint32_t>(count_chars(line(last)) + 1)};
}

std::optional<SourceFile> read_source(const std::string& path, ReadFailure& failure) {
  std::string text;
  if (path.empty() || path == "-") {
    if (!read_stream(stdin, text)) {
      failure.message = "cannot read standard input: " + std::string(std::strerror(errno));
      return std::nullopt;
    }
    return SourceFile("<stdin>", std::move(text));
  }
  // Closes the file on every return below; stdin above is not owned and stays open.
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    failure.message = "cannot read `" + path + "`: " + std::strerror(errno);
    return std::nullopt;
  }
  if (!read_stream(f.get(), text)) {
    failure.message = "cannot read `" + path + "`: " + std::strerror(errno);
    return std::nullopt;
  }
  return SourceFile(path, std::move(text));
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // Counts each byte that is not 10xxxxxx, so the two bytes C3 A9 count once.
    if (!is_continuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

}  // namespace tfwrap::cli
