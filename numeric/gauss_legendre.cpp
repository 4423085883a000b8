/*
 * Integrates a function of a parameter block by a weighted sum of its values at fixed points of
 * the interval. The rule for the requested order is looked up in a constant table, its nodes are
 * scaled from [-1, 1] to the interval, and mirrored nodes share a weight. Storing half of each
 * rule this way means that the centre point of an odd order has to be added separately.
 */
#include "numeric/gauss_legendre.hpp"

#include <array>
#include <cstddef>

namespace kaldo {

namespace {

// Gauss-Legendre nodes and weights on [-1, 1]: the positive nodes in ascending
// order with their weights, and the weight of the centre node for odd orders.
// The values are the published ones, written here to sixteen significant digits
// and held as the nearest single-precision numbers.

// Order 3.
constexpr std::array<float, 1> kNodes3 = {
    0.7745966692414834f,
};
// Entry i belongs to node i, here and in the tables below. Twice the sum of these weights plus the
// centre weight is 2, the length of [-1, 1]: 2 * 0.5556 + 0.8889 = 2. The same check holds for the
// other orders.
constexpr std::array<float, 1> kWeights3 = {
    0.5555555555555556f,
};
constexpr float kCentre3 = 0.8888888888888889f;

// Order 4.
constexpr std::array<float, 2> kNodes4 = {
    0.3399810435848563f,
    0.8611363115940526f,
};
constexpr std::array<float, 2> kWeights4 = {
    0.6521451548625461f,
    0.3478548451374539f,
};
// An even order has no node at 0; the integration tests the parity of the order and does not read
// this value.
constexpr float kCentre4 = 0.0f;

// Order 5.
constexpr std::array<float, 2> kNodes5 = {
    0.5384693101056831f,
    0.9061798459386640f,
};
constexpr std::array<float, 2> kWeights5 = {
    0.4786286704993665f,
    0.2369268850561891f,
};
constexpr float kCentre5 = 0.5688888888888889f;

// Order 6.
constexpr std::array<float, 3> kNodes6 = {
    0.2386191860831969f,
    0.6612093864662645f,
    0.9324695142031520f,
};
constexpr std::array<float, 3> kWeights6 = {
    0.4679139345726910f,
    0.3607615730481386f,
    0.1713244923791703f,
};
constexpr float kCentre6 = 0.0f;

// Order 7.
constexpr std::array<float, 3> kNodes7 = {
    0.4058451513773972f,
    0.7415311855993944f,
    0.9491079123427585f,
};
constexpr std::array<float, 3> kWeights7 = {
    0.3818300505051189f,
    0.2797053914892767f,
    0.1294849661688697f,
};
constexpr float kCentre7 = 0.4179591836734694f;

// Order 8.
constexpr std::array<float, 4> kNodes8 = {
    0.1834346424956498f,
    0.5255324099163290f,
    0.7966664774136267f,
    0.9602898564975362f,
};
constexpr std::array<float, 4> kWeights8 = {
    0.3626837833783620f,
    0.3137066458778873f,
    0.2223810344533745f,
    0.1012285362903763f,
};
constexpr float kCentre8 = 0.0f;

// Order 9.
constexpr std::array<float, 4> kNodes9 = {
    0.3242534234038089f,
    0.6133714327005904f,
    0.8360311073266358f,
    0.9681602395076261f,
};
constexpr std::array<float, 4> kWeights9 = {
    0.3123470770400028f,
    0.2606106964029355f,
    0.1806481606948574f,
    0.08127438836157441f,
};
constexpr float kCentre9 = 0.3302393550012598f;

// Order 10.
constexpr std::array<float, 5> kNodes10 = {
    0.1488743389816312f,
    0.4333953941292472f,
    0.6794095682990244f,
    0.8650633666889845f,
    0.9739065285171717f,
};
constexpr std::array<float, 5> kWeights10 = {
    0.2955242247147529f,
    0.2692667193099964f,
    0.2190863625159820f,
    0.1494513491505806f,
    0.06667134430868814f,
};
constexpr float kCentre10 = 0.0f;

// Order 12.
constexpr std::array<float, 6> kNodes12 = {
    0.1252334085114689f,
    0.3678314989981802f,
    0.5873179542866174f,
    0.7699026741943047f,
    0.9041172563704749f,
    0.9815606342467193f,
};
constexpr std::array<float, 6> kWeights12 = {
    0.2491470458134028f,
    0.2334925365383548f,
    0.2031674267230659f,
    0.1600783285433462f,
    0.1069393259953184f,
    0.04717533638651183f,
};
constexpr float kCentre12 = 0.0f;

// Order 16.
constexpr std::array<float, 8> kNodes16 = {
    0.09501250983763744f,
    0.2816035507792589f,
    0.4580167776572274f,
    0.6178762444026437f,
    0.7554044083550030f,
    0.8656312023878317f,
    0.9445750230732326f,
    0.9894009349916499f,
};
// The arc length table of the ellipse is integrated with this order, so a changed digit here
// shifts the element positions laid out from it.
constexpr std::array<float, 8> kWeights16 = {
    0.1894506104550685f,
    0.1826034150449236f,
    0.1691565193950025f,
    0.1495959888165767f,
    0.1246289712555339f,
    0.09515851168249278f,
    0.06225352393864789f,
    0.02715245941175409f,
};
constexpr float kCentre16 = 0.0f;

// Order 32.
constexpr std::array<float, 16> kNodes32 = {
    0.04830766568773832f,
    0.1444719615827965f,
    0.2392873622521371f,
    0.3318686022821276f,
    0.4213512761306353f,
    0.5068999089322294f,
    0.5877157572407623f,
    0.6630442669302152f,
    0.7321821187402897f,
    0.7944837959679424f,
    0.8493676137325700f,
    0.8963211557660521f,
    0.9349060759377397f,
    0.9647622555875064f,
    0.9856115115452683f,
    0.9972638618494816f,
};
// Sixteen pairs give 32 evaluations, since each node is used with both signs.
constexpr std::array<float, 16> kWeights32 = {
    0.09654008851472780f,
    0.09563872007927486f,
    0.09384439908080457f,
    0.09117387869576388f,
    0.08765209300440381f,
    0.08331192422694676f,
    0.07819389578707031f,
    0.07234579410884851f,
    0.06582222277636185f,
    0.05868409347853555f,
    0.05099805926237618f,
    0.04283589802222668f,
    0.03427386291302143f,
    0.02539206530926206f,
    0.01627439473090567f,
    0.007018610009470097f,
};
constexpr float kCentre32 = 0.0f;
// Ties an order to views of its arrays; the numbers themselves are not copied.
struct RuleEntry {
    int order;
    GaussRule rule;
};

// The spans point into the constant arrays above, which last for the whole run, so a rule handed
// out stays valid. A new order needs its arrays and an entry here, with the array length raised to
// match. Orders are matched by value, so gaps such as 11 are harmless to the search.
const std::array<RuleEntry, 11> kRules = {{
    {3, {kNodes3, kWeights3, kCentre3}},
    {4, {kNodes4, kWeights4, kCentre4}},
    {5, {kNodes5, kWeights5, kCentre5}},
    {6, {kNodes6, kWeights6, kCentre6}},
    {7, {kNodes7, kWeights7, kCentre7}},
    {8, {kNodes8, kWeights8, kCentre8}},
    {9, {kNodes9, kWeights9, kCentre9}},
    {10, {kNodes10, kWeights10, kCentre10}},
    {12, {kNodes12, kWeights12, kCentre12}},
    {16, {kNodes16, kWeights16, kCentre16}},
    {32, {kNodes32, kWeights32, kCentre32}},
}};

}  // namespace

// A linear search that copies two spans and a centre weight. On false the caller's rule keeps its
// former contents.
bool gaussRule(int order, GaussRule& rule) {
    for (const RuleEntry& e : kRules) {
        if (e.order == order) {
            rule = e.rule;
            return true;
        }
    }
    return false;
}

// The block must be writable, and its first element is left at the last abscissa used. As an
// example, x^2 from 0 to 2 with order 3 has h = 1 and m = 1: the points 0.2254 and 1.7746 add
// 0.5556 * 3.2 = 1.7778, the centre adds 0.8889, and the total is 2.6667, which is 8/3.
void gaussLegendreIntegral(float from, float to, float* params, ParamFunc f, int order, float& result) {
    result = 0.0f;
    GaussRule rule;
    if (!gaussRule(order, rule)) return;

    // Half the length and the midpoint map z to m + h * z. With to below from, h is negative and
    // the result changes sign, as an integral with swapped limits should.
    const float h = (to - from) / 2.0f;
    const float m = (to + from) / 2.0f;
    const bool odd = (order % 2) != 0;

    float sum = 0.0f;
    for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
        const float z = rule.nodes[i];
        const float w = rule.weights[i];
        // The abscissa is written again before every call, so f may overwrite it, but a change to
        // the other parameters would carry into later evaluations.
        params[0] = m - h * z;
        sum += w * f(params);
        params[0] = m + h * z;
        sum += w * f(params);
    }
    // The centre point is its own mirror image; in the loop above it would be counted twice.
    if (odd) {
        params[0] = m;
        result = (sum + rule.centre * f(params)) * h;
    } else {
        result = sum * h;
    }
}

}  // namespace kaldo
