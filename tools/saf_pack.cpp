// The ".saf" archive packer: writes the header of "<size> <name>" lines, the "-" line, then the members back to back.
//
//   saf_pack ARCHIVE FOLDER [NAME...]
//
// Packs the named files of FOLDER (names relative to it, "/" separators) in the order given, or, without names, every
// regular file below FOLDER in byte order of their names. The archive is written beside its final name and renamed
// into place only when complete. Names the game could not read back are refused: empty ones, ones that begin with
// "/" or hold a ".." part, "//" or a backslash, ones with a line feed or a trailing carriage return, and header
// lines over 1023 bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_LINE = 1023;  // a header line with its line feed
constexpr uintmax_t MAX_MEMBER = 2147483647;

struct member {
  std::string name;
  fs::path file;
  uintmax_t size;
};

// Why the game could not read name back as written, or null when it can.
const char* name_problem(const std::string& name) {
  if (name.empty()) return "empty name";
  if (name[0] == '/') return "name begins with /";
  if (name.find('\n') != std::string::npos) return "name holds a line feed";
  if (name.back() == '\r') return "name ends in a carriage return";
  if (name.find("//") != std::string::npos) return "name holds //";
  if (name.find('\\') != std::string::npos) return "name holds a backslash";
  size_t start = 0;
  for (;;) {
    size_t end = name.find('/', start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return "name holds a .. part";
    if (end == std::string::npos) return nullptr;
    start = end + 1;
  }
}

int fail(const std::string& text) {
  std::fprintf(stderr, "saf_pack: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: saf_pack ARCHIVE FOLDER [NAME...]");
  fs::path archive = argv[1];
  fs::path folder = argv[2];
  std::error_code ec;
  std::vector<member> members;
  if (argc > 3) {
    for (int i = 3; i < argc; ++i) members.push_back({argv[i], folder / argv[i], 0});
  } else {
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string name = fs::relative(it->path(), folder, ec).generic_string();
      members.push_back({name, it->path(), 0});
    }
    if (ec) return fail("cannot list " + folder.string() + ": " + ec.message());
    std::sort(members.begin(), members.end(), [](const member& a, const member& b) { return a.name < b.name; });
  }

  std::string header;
  for (member& m : members) {
    if (const char* why = name_problem(m.name)) return fail(m.name + ": " + why);
    if (!fs::is_regular_file(m.file, ec)) return fail(m.file.string() + ": not a regular file");
    m.size = fs::file_size(m.file, ec);
    if (ec) return fail(m.file.string() + ": " + ec.message());
    if (m.size > MAX_MEMBER) return fail(m.name + ": larger than 2147483647 bytes");
    std::string line = std::to_string(m.size) + " " + m.name + "\n";
    if (line.size() > MAX_LINE) return fail(m.name + ": header line longer than 1023 bytes");
    header += line;
  }
  header += "-\n";

  fs::path temp = archive;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create " + temp.string());
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> piece(1 << 16);
    for (const member& m : members) {
      std::ifstream in(m.file, std::ios::binary);
      uintmax_t copied = 0;
      while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        std::streamsize got = in.gcount();
        if (got <= 0) break;
        out.write(piece.data(), got);
        copied += static_cast<uintmax_t>(got);
      }
      if (copied != m.size) {
        out.close();
        fs::remove(temp, ec);
        return fail(m.file.string() + ": changed or unreadable while packing");
      }
    }
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return fail("cannot write " + temp.string());
    }
  }
  fs::rename(temp, archive, ec);
  if (ec) {
    fs::remove(temp, ec);
    return fail("cannot rename to " + archive.string());
  }
  return 0;
}
