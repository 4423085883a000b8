#pragma once
// Working values of the confinement commands that persist between calls.
namespace kaldo {

struct ConfineState {};

}  // namespace kaldo
