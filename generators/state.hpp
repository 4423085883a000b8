#pragma once
// Working values of the generators and distribution-sampling commands that
// persist from one call to the next within a run.
namespace kaldo {

struct GeneratorState {};

}  // namespace kaldo
