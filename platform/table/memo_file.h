#pragma once
// The memo file beside a table: FoxPro-style ".fpt" blocks. Internal to the
// table engine; the table takes the locks that guard block allocation.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvex::table::detail {

class MemoFile {
  public:
    static constexpr std::uint32_t kDefaultBlockSize = 64;
    static constexpr std::uint32_t kHeaderSize = 512;

    // Throws MemoDamaged when the file is missing or its header is damaged.
    MemoFile(const std::filesystem::path& path, bool readOnly);
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    // Writes an empty memo file (replacing one that is there).
    static void create(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    // The text of block `block`; MemoDamaged for a pointer past the file's end
    // or into its header, or a length that runs past the end.
    std::string read(std::uint32_t block) const;
    // Overwrites the memo at `block` when `text` fits in the blocks it already
    // has; false when it does not (or `block` is no sound memo).
    bool writeInPlace(std::uint32_t block, std::string_view text);
    // Writes `text` into new blocks at the end; the caller holds the lock that
    // serialises allocation. Returns the first block.
    std::uint32_t append(std::string_view text);
    // Drops every memo (zap).
    void reset();

  private:
    std::uint64_t size() const;
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint32_t blockSize_ = kDefaultBlockSize;
};

// Reads and writes every byte or throws IoError naming `what`.
void preadAll(int fd, void* buf, std::size_t n, std::uint64_t offset, const std::string& what);
void pwriteAll(int fd, const void* buf, std::size_t n, std::uint64_t offset,
               const std::string& what);
// Bytes actually read (short at the end of the file); throws IoError on failure.
std::size_t preadSome(int fd, void* buf, std::size_t n, std::uint64_t offset,
                      const std::string& what);

}  // namespace korvex::table::detail
