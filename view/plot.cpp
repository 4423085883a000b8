// The plot command: an HP-GL plot, as kaldo writes it, drawn as SVG the way a
// pen plotter draws it.
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"

namespace kaldo::view {

int runPlot(const Options& o, std::ostream& out) {
  const std::string file = o.get("-o", "");
  if (file.empty()) throw UsageError{"plot needs -o FILE.svg"};
  interchange::refuseOutputOverInput(file, {o.file});
  const std::string text = interchange::readInputFile(o.file, render::MAX_PLOT_BYTES, "an HP-GL plot");
  const render::HpglDrawing d = render::readHpgl(text);
  if (d.instructions == 0) throw interchange::InputError{o.file + ": no HP-GL instructions in the file"};
  interchange::writeOutputFile(file, render::drawingSvg(d, o.file), "picture");
  out << "Wrote " << file << ": " << render::penStrokes(d) << " pen strokes, " << d.labels.size() << " labels";
  if (!d.ignored.empty()) {
    out << "; not drawn:";
    for (const auto& [op, count] : d.ignored) out << " " << op << " (" << count << ")";
  }
  out << "\n";
  return 0;
}

}  // namespace kaldo::view
