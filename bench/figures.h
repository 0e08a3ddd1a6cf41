#pragma once
// The figures a plain-clock benchmark program measured, printed as text or, with --json, as
// the rows scripts/bench collects: [{"figure", "value", "unit", "baseline", "baseline_value"}].
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

struct Figure {
  std::string name;
  double value;
  std::string unit;
  std::string baseline;  // empty: measured alone
  double baselineValue = 0;
};

inline bool JsonWanted(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--json") == 0; }

inline void PrintFigures(const std::vector<Figure>& figures, bool json) {
  if (json) std::printf("[");
  for (size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    if (json) {
      std::printf("%s\n{\"figure\": \"%s\", \"value\": %.6g, \"unit\": \"%s\"", i ? "," : "", f.name.c_str(), f.value,
                  f.unit.c_str());
      if (!f.baseline.empty())
        std::printf(", \"baseline\": \"%s\", \"baseline_value\": %.6g", f.baseline.c_str(), f.baselineValue);
      std::printf("}");
    } else if (f.baseline.empty()) {
      std::printf("%s: %.4g %s\n", f.name.c_str(), f.value, f.unit.c_str());
    } else {
      std::printf("%s: %.4g %s (%s: %.4g %s, ratio %.2f)\n", f.name.c_str(), f.value, f.unit.c_str(),
                  f.baseline.c_str(), f.baselineValue, f.unit.c_str(), f.value / f.baselineValue);
    }
  }
  if (json) std::printf("\n]\n");
}

}  // namespace bench
