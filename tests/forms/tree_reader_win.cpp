/*
 * Reads a tree view owned by another process by working through a block of memory inside that
 * process. Remote allocates the block, Put writes the request structure into it, the tree message
 * is sent with the block's address, and Get reads the answer back. NodeAt turns a dotted path of
 * sibling indexes into an item, ReadNode fetches one item's text and image indexes, and FindIcon
 * locates the item's icon by hit testing. SayNodes prints nodes depth first using the other
 * functions. ReadNode and FindIcon each create their own Remote block, which is freed when the
 * call returns.
 */
#include "tree_reader_win.h"

#include <cstdio>
#include <cstring>

#include "win32/handle.h"

namespace pkw::test {

namespace {

// Memory in a window's process, for the tree messages whose questions and answers go through a
// pointer (the window manager copies no structure of theirs between processes), as a tool that
// reads another program's tree does.
class Remote {
 public:
  // If the process cannot be opened or the allocation fails, at_ stays null and ok() is false;
  // callers then give up before sending any message.
  Remote(HWND w, size_t size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    process_.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    if (process_) at_ = VirtualAllocEx(process_.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~Remote() {
    if (at_) VirtualFreeEx(process_.get(), at_, 0, MEM_RELEASE);
  }
  // Copying is deleted because two copies would free the same remote block twice.
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;
  bool ok() const { return at_ != nullptr; }
  char* at() const { return static_cast<char*>(at_); }
  LPARAM lp() const { return reinterpret_cast<LPARAM>(at_); }
  // Put and Get refuse any range that extends past the allocated size. For example, in a block of
  // sizeof(TVITEMA) + 256 bytes, 255 bytes at offset sizeof(TVITEMA) fit.
  bool Put(const void* data, size_t size, size_t offset = 0) {
    return offset + size <= size_ && WriteProcessMemory(process_.get(), at() + offset, data, size, nullptr);
  }
  bool Get(void* data, size_t size, size_t offset = 0) {
    return offset + size <= size_ && ReadProcessMemory(process_.get(), at() + offset, data, size, nullptr);
  }

 private:
  size_t size_;
  winlib::unique_handle process_;
  void* at_ = nullptr;
};

}  // namespace

HTREEITEM NextItem(HWND tree, UINT which, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
}

// Each part of the path steps that many siblings forward, and a following part first descends to
// the first child. For example, "1.0" is the root's second sibling, then that item's first child.
// The result is null when a step runs past the last sibling; std::stoi throws on a part that is
// not a number, such as an empty one.
HTREEITEM NodeAt(HWND tree, const std::string& path) {
  HTREEITEM item = NextItem(tree, TVGN_ROOT, nullptr);
  for (size_t start = 0; item;) {
    const size_t dot = path.find('.', start);
    for (int k = std::stoi(path.substr(start, dot - start)); item && k > 0; --k) item = NextItem(tree, TVGN_NEXT, item);
    if (dot == std::string::npos || !item) return item;
    item = NextItem(tree, TVGN_CHILD, item);
    start = dot + 1;
  }
  return item;
}

bool ReadNode(HWND tree, HTREEITEM item, NodeShown& shown) {
  // The text buffer lies in the same remote block, directly after the structure, so the tree
  // writes the text where Get can read it back.
  Remote memory(tree, sizeof(TVITEMA) + 256);
  if (!memory.ok()) return false;
  TVITEMA tv{};
  tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item;
  tv.pszText = memory.at() + sizeof tv;
  tv.cchTextMax = 256;
  char text[256] = {};
  // Only 255 bytes are read into the zeroed local buffer, so it stays terminated even when the
  // tree fills all 256.
  if (!memory.Put(&tv, sizeof tv) || !SendMessageA(tree, TVM_GETITEMA, 0, memory.lp()) || !memory.Get(&tv, sizeof tv) ||
      !memory.Get(text, sizeof text - 1, sizeof tv))
    return false;
  shown = {text, tv.iImage, tv.iSelectedImage};
  return true;
}

IconSpan FindIcon(HWND tree, HTREEITEM item) {
  IconSpan span;
  Remote memory(tree, sizeof(TVHITTESTINFO) + sizeof(RECT));
  RECT text{};
  // For TVM_GETITEMRECT, the item's handle travels in the first bytes of the RECT, and TRUE asks
  // for the text's rectangle only.
  std::memcpy(&text, &item, sizeof item);  // the question: which item
  if (!memory.ok() || !memory.Put(&text, sizeof text) || !SendMessageA(tree, TVM_GETITEMRECT, TRUE, memory.lp()) ||
      !memory.Get(&text, sizeof text))
    return span;
  // Scans leftward from just left of the text, on its middle line, counting the pixels the tree
  // reports as this item's icon. For example, if the icon covers x 20–35 and the text starts at
  // 38, x 37 and 36 are skipped, 35 down to 20 give width 16 with left.x = 20, and x 19 ends the
  // scan.
  for (LONG x = text.left - 1; x >= 0; --x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, (text.top + text.bottom) / 2};
    if (!memory.Put(&hit, sizeof hit) ||
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, memory.lp())) != item ||
        !memory.Get(&hit, sizeof hit) || !(hit.flags & TVHT_ONITEMICON)) {
      if (span.width > 0) break;
      continue;
    }
    span.left = hit.pt;
    ++span.width;
  }
  return span;
}

// Paths grow by appending the sibling index at each level, with "." before the children, e.g. "0",
// "0.0", "0.1", "1". Printing stops at the first node that cannot be read.
bool SayNodes(HWND tree, HTREEITEM item, const std::string& parent) {
  for (int k = 0; item; ++k, item = NextItem(tree, TVGN_NEXT, item)) {
    const std::string path = parent + std::to_string(k);
    NodeShown shown;
    if (!ReadNode(tree, item, shown)) return false;
    std::printf("node %s \"%s\" image %d selected %d icon %d\n", path.c_str(), shown.text.c_str(), shown.image,
                shown.selectedImage, FindIcon(tree, item).width);
    if (!SayNodes(tree, NextItem(tree, TVGN_CHILD, item), path + ".")) return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace pkw::test
