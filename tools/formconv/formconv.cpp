// formconv <in> <out>: reads a designer file in any of its forms (text, bare "TPF0" stream or
// form resource) and writes it as a form resource: the 16-bit resource header followed by the
// binary stream. With --check only the page model is built (classes and handlers verified).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "forms/model/form_model.h"

namespace {

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 3) {
    std::cerr << "usage: formconv <designer file> <output .dfm> | formconv --check <designer file>\n";
    return 2;
  }
  const std::string input = check ? argv[2] : argv[1];
  std::string bytes;
  if (!ReadFile(input, bytes)) {
    std::cerr << "formconv: cannot read " << input << "\n";
    return 1;
  }
  try {
    const pkw::forms::FormObject root = pkw::forms::ReadDesignerFile(bytes, input);
    (void)pkw::forms::BuildFormModel(root, input);
    if (check) return 0;
    const std::string out = pkw::forms::WriteDesignerFile(root);
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    if (!file.write(out.data(), static_cast<std::streamsize>(out.size()))) {
      std::cerr << "formconv: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "formconv: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
