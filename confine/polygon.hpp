#pragma once
// A planar polygon placed anywhere in space, and the test whether a ray from a
// point meets it.
//
// Vertices are held as consecutive X, Y, Z triples.  The polygon block is one
// array of 4 + 3n reals: [0] the vertex count n (as a real), [1..3] the unit
// normal, then the n vertices as triples.
#include <span>

#include "geometry/types.hpp"

namespace kaldo {

// The most vertices a polygon may have.
constexpr int MAX_POLYGON_VERTICES = 36;
// Size of a polygon block of n vertices.
constexpr int polygonBlockSize(int n) { return 4 + 3 * n; }

// n = unit vector along (vertex 3 - vertex 2) x (vertex 1 - vertex 2).  When the
// first three vertices lie in one line the product has no length and n is
// (0, 0, 0), which no ray meets.
void polygonNormal(std::span<const float> v, Vec3& n);

// Builds the block of the count vertices v moved into place: every vertex and
// the normal are multiplied by r as row vectors, and t is added to the vertices.
// block must hold polygonBlockSize(count) reals.
void placePolygon(std::span<const float> v, int count, const Vec3& t, const Mat3& r, std::span<float> block);

// Intersection x = p0 + s d of a line with the plane through q normal to nrm:
// flag = 1, or flag = -1 (s and x untouched) when the line is parallel to it.
void linePlaneIntersection(const Vec3& p0, const Vec3& d, const Vec3& q, const Vec3& nrm, float& s, Vec3& x, int& flag);

// Winding-angle test of a point x in the plane of the count vertices v about
// the normal nrm: -1 outside, +1 otherwise.
int windingSide(const Vec3& x, std::span<const float> v, int count, const Vec3& nrm);

// 1 when the ray from p0 along d meets the polygon of the block, else 0.
float rayMeetsPolygon(std::span<const float> block, const Vec3& p0, const Vec3& d);

}  // namespace kaldo
