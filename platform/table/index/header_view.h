#pragma once
// The first page of an index file seen through a read-only shared mapping, so
// that a look at its header, which a warm seek makes every time to see another
// handle's change, costs no system call.
//
// Only on a local disk: there the mapping shows the same cached page that
// every process reads and writes, at once. Over a network share the client may
// keep a mapped page long after another workstation wrote the file, where a
// read asks again; a file there gets no view and is read as before.
//
// A file cut short under the mapping (to nothing: another program, a restore)
// would end the process with SIGBUS at the next look. The copy out of the
// mapping is guarded: such a look reports failure instead, and the caller
// reads the file, which finds it damaged and rebuilds it.
#include <cstddef>
#include <cstdint>

namespace korvex::table {

class HeaderView {
  public:
    HeaderView() = default;
    // A view of the first `bytes` bytes of the file open on `fd` (at most a
    // page), or none where the file system is not a local disk or the
    // mapping or the guard cannot be had.
    static HeaderView of(int fd, std::size_t bytes);
    ~HeaderView();
    HeaderView(HeaderView&& o) noexcept;
    HeaderView& operator=(HeaderView&& o) noexcept;
    HeaderView(const HeaderView&) = delete;
    HeaderView& operator=(const HeaderView&) = delete;

    bool mapped() const { return map_ != nullptr; }
    // The bytes as they are on the page now; false when there is no view or
    // the file no longer reaches the page (read it instead).
    bool copy(std::uint8_t* to) const;

    // Off: views made afterwards are none, as over a network share.
    static void setEnabledForTests(bool enabled);

  private:
    void* map_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace korvex::table
