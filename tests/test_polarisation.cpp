// Polarised elements and the vector far field: the built-in models against
// their textbook forms, Ludwig-3 and circular parts against their definitions
// in angles, the vector sum of a conformal array with turned frames against a
// double-precision reference, the directivity of a short dipole and of cos^Q,
// the axial ratio of crossed dipoles, and a sampled pattern against its source.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "geometry/rotations.hpp"
#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "store/units.hpp"

using kaldo::Record;
using kaldo::pattern::FieldParts;
using kaldo::pattern::FieldVector;
using kaldo::pattern::PolarisedElement;
using kaldo::pattern::Polarisation;
using kaldo::pattern::Vec3d;
using C = std::complex<double>;

namespace {

constexpr double PI = 3.141592653589793;

Vec3d direction(double thetaDeg, double phiDeg) {
  const double t = thetaDeg * PI / 180, p = phiDeg * PI / 180;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

PolarisedElement model(PolarisedElement::Kind kind, double q = 0) {
  PolarisedElement e;
  e.kind = kind;
  e.q = q;
  return e;
}

// E_theta and E_phi of the textbook fields at (theta, phi), in angles: a short
// dipole along x (E = -(x . theta-hat) theta-hat - ... as the projection of x
// on the plane across u) and the Ludwig-3 x-polarised cos^Q element.
void textbook(PolarisedElement::Kind kind, double q, double theta, double phi, C& et, C& ep) {
  const double t = theta * PI / 180, p = phi * PI / 180;
  switch (kind) {
    case PolarisedElement::Kind::DipoleX:
      et = std::cos(t) * std::cos(p);
      ep = -std::sin(p);
      break;
    case PolarisedElement::Kind::DipoleY:
      et = std::cos(t) * std::sin(p);
      ep = std::cos(p);
      break;
    default: {
      const double g = std::cos(t) > 0 ? std::pow(std::cos(t), q) : 0;
      et = g * std::cos(p);
      ep = -g * std::sin(p);
    }
  }
}

TEST(Polarisation, TheBuiltInModelsAreTheirTextbookFields) {
  struct Case {
    PolarisedElement::Kind kind;
    double q;
  };
  for (const Case c : {Case{PolarisedElement::Kind::DipoleX, 0}, Case{PolarisedElement::Kind::DipoleY, 0},
                       Case{PolarisedElement::Kind::CosQ, 0}, Case{PolarisedElement::Kind::CosQ, 1.5}})
    for (double theta : {0.0, 20.0, 60.0, 89.0, 120.0})
      for (double phi : {0.0, 30.0, 135.0, -80.0}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(theta) + ", " + std::to_string(phi));
        const Vec3d u = direction(theta, phi);
        const FieldParts p = kaldo::pattern::fieldParts(kaldo::pattern::elementField(model(c.kind, c.q), u), u, Polarisation::X);
        C et, ep;
        textbook(c.kind, c.q, theta, phi, et, ep);
        // At the pole the azimuth is taken as 0.
        if (theta == 0) textbook(c.kind, c.q, 0, 0, et, ep);
        EXPECT_NEAR(std::abs(p.eTheta - et), 0, 1e-12);
        EXPECT_NEAR(std::abs(p.ePhi - ep), 0, 1e-12);
        // Ludwig 3 by its definition in angles.
        const double ph = theta == 0 ? 0 : phi * PI / 180;
        EXPECT_NEAR(std::abs(p.co - (std::cos(ph) * et - std::sin(ph) * ep)), 0, 1e-12);
        EXPECT_NEAR(std::abs(p.cross - (std::sin(ph) * et + std::cos(ph) * ep)), 0, 1e-12);
        // A cos^Q element is all co-polar: no cross-polar part anywhere.
        if (c.kind == PolarisedElement::Kind::CosQ) {
          EXPECT_NEAR(std::abs(p.cross), 0, 1e-12);
        }
      }
}

// A reference array in double precision: elements with positions, weights,
// frames and models, its field summed element by element.
struct Element {
  Vec3d r;
  C w;
  kaldo::Mat3 m;
  PolarisedElement e;
};

FieldVector referenceField(const std::vector<Element>& el, const Vec3d& u) {
  FieldVector f{};
  for (const auto& n : el) {
    auto row = [&](int i) { return Vec3d{n.m[kaldo::mix(i, 1)], n.m[kaldo::mix(i, 2)], n.m[kaldo::mix(i, 3)]}; };
    const Vec3d ax = row(1), ay = row(2), az = row(3);
    const Vec3d ue{kaldo::pattern::dot(ax, u), kaldo::pattern::dot(ay, u), kaldo::pattern::dot(az, u)};
    const FieldVector e = kaldo::pattern::elementField(n.e, ue);
    const C s = n.w * std::polar(1.0, kaldo::pattern::dot(n.r, u));
    f.x += (e.x * ax.x + e.y * ay.x + e.z * az.x) * s;
    f.y += (e.x * ax.y + e.y * ay.y + e.z * az.y) * s;
    f.z += (e.x * ax.z + e.y * ay.z + e.z * az.z) * s;
  }
  return f;
}

TEST(Polarisation, TheVectorSumOfAConformalArrayIsThatOfItsTurnedElements) {
  // Twelve columns round a third of a cylinder, four rows, each element
  // turned to face outwards with its x axis along the cylinder or round it,
  // cos^1.2, dipoles and a sampled pattern mixed, unequal complex weights.
  const auto table = std::make_shared<kaldo::pattern::FieldTable>();
  table->thetaCount = 37;
  table->thetaStepDeg = 5;
  table->phiCount = 72;
  for (int i = 0; i < 37; ++i)
    for (int j = 0; j < 72; ++j) {
      const Vec3d u = direction(5.0 * i, 5.0 * j);
      table->field.push_back(kaldo::pattern::elementField(model(PolarisedElement::Kind::DipoleY), u));
    }
  PolarisedElement sampled;
  sampled.kind = PolarisedElement::Kind::Table;
  sampled.table = table;
  const std::vector<PolarisedElement> models = {model(PolarisedElement::Kind::CosQ, 1.2),
                                                model(PolarisedElement::Kind::DipoleX), sampled};
  std::vector<Record> records;
  std::vector<Element> reference;
  std::vector<int> modelOf;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> uni(0.2, 1);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 12; ++col) {
      const double a = (col - 5.5) * PI / 18, radius = 12;
      Record r;
      r.X = static_cast<float>(radius * std::cos(a));
      r.Y = static_cast<float>(radius * std::sin(a));
      r.Z = static_cast<float>((row - 1.5) * PI);
      const C w = std::polar(uni(rng), 6 * uni(rng));
      r.Are = static_cast<float>(w.real());
      r.Aim = static_cast<float>(w.imag());
      r.e1 = static_cast<float>(a);
      r.e2 = 1.5707963f;
      r.e3 = row % 2 ? 1.5707963f : 0.0f;
      r.M = kaldo::orientationOf(r.e1, r.e2, r.e3);
      records.push_back(r);
      const int k = (row + col) % 3;
      modelOf.push_back(k);
      reference.push_back({{r.X, r.Y, r.Z}, C(r.Are, r.Aim), r.M, models[static_cast<std::size_t>(k)]});
    }
  const auto array = kaldo::pattern::prepareVectorArray(records, models, modelOf, nullptr, Polarisation::X);
  kaldo::pattern::Directions dirs;
  std::vector<Vec3d> us;
  for (double theta = 0; theta <= 180; theta += 7.5)
    for (double phi = -180; phi < 180; phi += 11) {
      us.push_back(direction(theta, phi));
      dirs.add(us.back());
    }
  const auto got = kaldo::pattern::vectorField(array, dirs, 4);
  double scale = 0;
  for (const auto& n : reference) scale += std::abs(n.w);
  // The field is scaled as the weights are; the positions are about the centre (a phase).
  const double ws = array.weightScale;
  double worst = 0;
  for (std::size_t i = 0; i < us.size(); ++i) {
    const FieldVector f = referenceField(reference, us[i]);
    const C shift = std::polar(ws, -kaldo::pattern::dot(array.centre, us[i]));
    worst = std::max(worst, std::sqrt(std::norm(got[i].x - shift * f.x) + std::norm(got[i].y - shift * f.y) +
                                      std::norm(got[i].z - shift * f.z)) /
                                (ws * scale));
  }
  EXPECT_LT(worst, 1e-5);
  // The same field on any thread count.
  const auto again = kaldo::pattern::vectorField(array, dirs, 1);
  for (std::size_t i = 0; i < us.size(); ++i) EXPECT_EQ(again[i].x, got[i].x);
}

// One element with the model, pointing along +z, x axis along x.
kaldo::pattern::PreparedArray single(const PolarisedElement& e, const std::vector<Record>& extra = {},
                                     const std::vector<int>& extraModels = {}) {
  Record r;
  r.Are = 1;
  r.M = kaldo::identity3();
  std::vector<Record> el = {r};
  std::vector<int> of = {0};
  el.insert(el.end(), extra.begin(), extra.end());
  of.insert(of.end(), extraModels.begin(), extraModels.end());
  return kaldo::pattern::prepareVectorArray(el, {e, model(PolarisedElement::Kind::DipoleY)}, of, nullptr, Polarisation::Rhcp);
}

TEST(Polarisation, TheDirectivityIsIntegratedFromTheVectorField) {
  // A short dipole: 1.5 (1.761 dBi); cos^Q: 2 (2Q + 1); the dipole sampled on
  // a 5-degree table: within the interpolation's error of 1.761.
  struct Case {
    PolarisedElement e;
    double dbi;
  };
  const auto table = std::make_shared<kaldo::pattern::FieldTable>();
  table->thetaCount = 37;
  table->thetaStepDeg = 5;
  table->phiCount = 72;
  for (int i = 0; i < 37; ++i)
    for (int j = 0; j < 72; ++j)
      table->field.push_back(kaldo::pattern::elementField(model(PolarisedElement::Kind::DipoleX), direction(5.0 * i, 5.0 * j)));
  PolarisedElement sampled;
  sampled.kind = PolarisedElement::Kind::Table;
  sampled.table = table;
  for (const Case& c : {Case{model(PolarisedElement::Kind::DipoleX), 10 * std::log10(1.5)},
                       Case{model(PolarisedElement::Kind::CosQ, 1), 10 * std::log10(6.0)},
                       Case{model(PolarisedElement::Kind::CosQ, 0.3), 10 * std::log10(3.2)},
                       Case{sampled, 10 * std::log10(1.5)}}) {
    const auto r = kaldo::pattern::directivity(single(c.e), {}, 2, kaldo::pattern::DIRECTIVITY_BUDGET);
    EXPECT_NEAR(r.dbi, c.dbi, 2e-3) << static_cast<int>(c.e.kind);
  }
}

TEST(Polarisation, CrossedDipolesInQuadratureAreCircular) {
  // A dipole along x and one along y at the same place, the second fed -j:
  // right-hand circular at broadside (axial ratio 0 dB), and in the plane
  // phi 0 at theta the ratio 1 / cos(theta) of E_phi to E_theta.
  Record r;
  r.Are = 0;
  r.Aim = -1;
  r.M = kaldo::identity3();
  const auto array = single(model(PolarisedElement::Kind::DipoleX), {r}, {1});
  kaldo::pattern::Directions d;
  for (double theta : {0.0, 30.0, 60.0}) d.add(direction(theta, 0));
  const auto parts = kaldo::pattern::vectorParts(array, d, 1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const double theta = 30.0 * static_cast<double>(i);
    EXPECT_NEAR(parts[i].axialRatioDb(), -20 * std::log10(std::cos(theta * PI / 180)), 1e-6) << theta;
  }
  EXPECT_GT(std::norm(parts[0].co), 1e10 * std::norm(parts[0].cross));  // rhcp is the reference
}

}  // namespace
