// libspectrum made ready once per process, its reports kept rather than
// printed.
#ifndef ZX_MACHINE48_LIBRARY_H
#define ZX_MACHINE48_LIBRARY_H

#include <string>

namespace machine48 {

// Initialises libspectrum on the first call; false when it cannot be.
bool InitLibrary();

// While one lives, libspectrum's reports go into `text` (the last one).
class LibraryReports {
 public:
  explicit LibraryReports(std::string* text);
  ~LibraryReports();
  LibraryReports(const LibraryReports&) = delete;
  LibraryReports& operator=(const LibraryReports&) = delete;

 private:
  std::string* previous_;
};

}  // namespace machine48

#endif
