// The GL program cache's reading of what lies in its folder: any bytes under a program's name are
// read through the same descriptor checks and either decoded into their parts or refused with a
// reason. Needs no GL: deciding whether a file is usable happens before the driver sees it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/render/ProgramFile.h"
#include "tests/fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using engine::ProgramFile;
  static const int folderFd = ::open(fuzz::folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) std::abort();
  const std::string_view bytes = fuzz::bytes(data, size);
  fuzz::write(fuzz::folder() / "0123456789abcdef.bin", bytes);

  std::string fault;
  const auto file = ProgramFile::read("0123456789abcdef.bin", folderFd, fault);
  if (file.has_value() == !fault.empty()) std::abort();  // read, or a reason why not
  if (!file) return 0;
  // What was taken is exactly the file: written again it gives the same bytes.
  if (file->encode() != bytes) std::abort();
  return 0;
}
