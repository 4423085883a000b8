// The files are built into the program by the assembler's .incbin, from the
// paths the build gives (KALDO_PLOTLY_JS and the others): the report needs
// nothing from the disk or the network when it is written or read.
#include "report/assets.hpp"

// Each file becomes a symbol at its start and one at its end, in read-only data.
#define KALDO_EMBED(symbol, path)                                                                  \
  asm(".section .rodata\n.balign 16\n.globl " #symbol "\n" #symbol ":\n.incbin \"" path "\"\n.globl " \
      #symbol "_end\n" #symbol "_end:\n.byte 0\n.previous\n")

KALDO_EMBED(kaldo_report_script, KALDO_REPORT_SCRIPT);
KALDO_EMBED(kaldo_report_style, KALDO_REPORT_STYLE);
#ifdef KALDO_PLOTLY_JS
KALDO_EMBED(kaldo_plotly_js, KALDO_PLOTLY_JS);
KALDO_EMBED(kaldo_plotly_licence, KALDO_PLOTLY_LICENCE);
#endif

extern "C" {
extern const char kaldo_report_script[], kaldo_report_script_end[];
extern const char kaldo_report_style[], kaldo_report_style_end[];
#ifdef KALDO_PLOTLY_JS
extern const char kaldo_plotly_js[], kaldo_plotly_js_end[];
extern const char kaldo_plotly_licence[], kaldo_plotly_licence_end[];
#endif
}

namespace kaldo::report {

namespace {

std::string_view between(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

PageAssets pageAssets() {
  PageAssets a;
  a.script = between(kaldo_report_script, kaldo_report_script_end);
  a.style = between(kaldo_report_style, kaldo_report_style_end);
#ifdef KALDO_PLOTLY_JS
  a.plotly = between(kaldo_plotly_js, kaldo_plotly_js_end);
  a.plotlyVersion = KALDO_PLOTLY_VERSION;
  a.plotlyLicence = between(kaldo_plotly_licence, kaldo_plotly_licence_end);
#endif
  return a;
}

}  // namespace kaldo::report
