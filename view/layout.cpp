// The layout command: a picture of the element positions.
#include <optional>
#include <ostream>
#include <string>

#include "interchange/interchange.hpp"
#include "render/render.hpp"
#include "view/commands.hpp"

namespace kaldo::view {

// Unit, view and output path are settled before the element file is read. The closing message is
// reached only if writeOutputFile returns without throwing.
int runLayout(const Options& o, std::ostream& out) {
  const interchange::Unit unit = unitOption(o);
  const std::string file = o.get("-o", "");
  if (file.empty()) throw UsageError{"layout needs -o FILE.svg"};
  const std::string vname = o.get("--view", "top");
  const render::LayoutView* view = render::layoutViewNamed(vname);
  if (!view) throw UsageError{"unknown view '" + vname + "' (top, side or front)"};
  // Left empty, this passes on that neither flag was given, which is different from false. If both
  // are given, --no-strokes wins whatever their order, because it is tested last.
  std::optional<bool> strokes;
  if (o.has("--strokes")) strokes = true;
  if (o.has("--no-strokes")) strokes = false;
  interchange::refuseOutputOverInput(file, {o.file});
  const interchange::ElementSet set = readInput(o);
  interchange::writeOutputFile(file, render::layoutSvg(set, unit, *view, strokes), "picture");
  out << "Wrote " << file << " (" << set.elements.size() << " elements, " << view->name << " view)\n";
  return 0;
}

}  // namespace kaldo::view
