#pragma once
// Working values of the transform commands that persist between calls.
namespace kaldo {

struct TransformState {};

}  // namespace kaldo
