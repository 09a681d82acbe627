// The precomputation of the scattering tables, after the published method of
// Bruneton and Neyret (2008): every texel is evaluated at its centre exactly as
// the method's fragment programs do, with GL-style linear filtering (clamp to
// edge) wherever a program reads a table.
//
// Sections
//   1. Sampling of the tables
//   2. Transmittance and the irradiance of the sun
//   3. Single scattering
//   4. Multiple scattering: light scattered at a point (J), the ground's
//      irradiance, scattering gathered along a ray
//   5. The order loop
#include "make_atmosphere_tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace KST {

namespace {

// Fills float grids texel by texel on the CPU, each stage reading the grids the stages before it
// left in the members of one object. Transmittance comes first because all later stages look it
// up; direct irradiance and single scattering then seed the order loop. Each further order turns
// the previous order's scattering and ground light into light scattered at a point, then into
// ground irradiance, then into scattering along rays. Stages share work between threads by row or
// layer, and a grid that serves as input is replaced only after the threads have joined.
constexpr double kPi = 3.141592657;  // as the model's shader text writes it
constexpr int kTransmittanceSamples = 500;
constexpr int kInscatterSamples = 50;
constexpr int kIrradianceSamples = 32;
// Zenith steps over the half circle; the azimuth takes twice as many, so a sphere has 16 x 32 =
// 512 directions. It also sizes the per-zenith arrays in computeScatteredAtPoint.
constexpr int kSphericalSamples = 16;

struct Rgb {
    double c[3] = {0, 0, 0};
    Rgb() = default;
    Rgb(double r, double g, double b) : c{r, g, b} {}
    Rgb operator+(const Rgb& o) const { return {c[0] + o.c[0], c[1] + o.c[1], c[2] + o.c[2]}; }
    Rgb operator-(const Rgb& o) const { return {c[0] - o.c[0], c[1] - o.c[1], c[2] - o.c[2]}; }
    Rgb operator*(const Rgb& o) const { return {c[0] * o.c[0], c[1] * o.c[1], c[2] * o.c[2]}; }
    Rgb operator*(double k) const { return {c[0] * k, c[1] * k, c[2] * k}; }
    Rgb& operator+=(const Rgb& o) { return *this = *this + o; }
};

Rgb rgbOf(const float* v) { return {v[0], v[1], v[2]}; }
Rgb minOne(const Rgb& a) { return {std::min(a.c[0], 1.0), std::min(a.c[1], 1.0), std::min(a.c[2], 1.0)}; }
// Divides channel by channel; a channel whose divisor is zero gives 1 instead of infinity or NaN,
// so it counts as no loss of light.
Rgb divide(const Rgb& a, const Rgb& b) {
    Rgb q;
    for (int i = 0; i < 3; ++i) q.c[i] = b.c[i] > 0.0 ? a.c[i] / b.c[i] : 1.0;
    return q;
}

// ---- 1. Sampling ------------------------------------------------------------------------------

// A table of width x height x depth texels with `channels` floats each.
struct Grid {
    int w = 0, h = 0, d = 1, ch = 3;
    std::vector<float> v;
    Grid() = default;
    Grid(int w, int h, int d, int ch) : w(w), h(h), d(d), ch(ch), v(size_t(w) * h * d * ch, 0.0f) {}
    // x runs fastest, then y, then z, with the channels of a texel side by side. In a grid 4 wide
    // and 3 high with 3 channels, at(1, 2) starts at (2 * 4 + 1) * 3 = 27. Indices are not
    // checked; callers clamp them through tapOf or stay within the loops.
    float* at(int x, int y, int z = 0) { return &v[((size_t(z) * h + y) * w + x) * ch]; }
    const float* at(int x, int y, int z = 0) const { return &v[((size_t(z) * h + y) * w + x) * ch]; }
};

// One axis of linear filtering with clamp to edge.
struct Tap {
    int i0, i1;
    double f;
};
// Texel centres lie at (i + 0.5) / n. With n = 4, u = 0.5 gives x = 1.5, so texels 1 and 2 are
// mixed half and half; u = 0 gives x = -0.5, and both indices clamp to texel 0.
Tap tapOf(double u, int n) {
    const double x = u * n - 0.5;
    // Floor, not a plain cast: a cast would turn -0.5 into 0 and leave a negative fraction.
    const double fl = std::floor(x);
    Tap t;
    t.f = x - fl;
    t.i0 = std::clamp(int(fl), 0, n - 1);
    t.i1 = std::clamp(int(fl) + 1, 0, n - 1);
    return t;
}

Rgb sample2D(const Grid& g, double u, double v) {
    const Tap a = tapOf(u, g.w), b = tapOf(v, g.h);
    const Rgb p00 = rgbOf(g.at(a.i0, b.i0)), p10 = rgbOf(g.at(a.i1, b.i0));
    const Rgb p01 = rgbOf(g.at(a.i0, b.i1)), p11 = rgbOf(g.at(a.i1, b.i1));
    return (p00 * (1 - a.f) + p10 * a.f) * (1 - b.f) + (p01 * (1 - a.f) + p11 * a.f) * b.f;
}

// Filters bilinearly in the two nearest depth layers, then mixes the two results by the depth
// fraction.
Rgb sample3D(const Grid& g, double s, double t, double r) {
    const Tap a = tapOf(s, g.w), b = tapOf(t, g.h), c = tapOf(r, g.d);
    Rgb layers[2];
    const int zs[2] = {c.i0, c.i1};
    for (int k = 0; k < 2; ++k) {
        const int z = zs[k];
        const Rgb p00 = rgbOf(g.at(a.i0, b.i0, z)), p10 = rgbOf(g.at(a.i1, b.i0, z));
        const Rgb p01 = rgbOf(g.at(a.i0, b.i1, z)), p11 = rgbOf(g.at(a.i1, b.i1, z));
        layers[k] = (p00 * (1 - a.f) + p10 * a.f) * (1 - b.f) + (p01 * (1 - a.f) + p11 * a.f) * b.f;
    }
    return layers[0] * (1 - c.f) + layers[1] * c.f;
}

// Runs body once for each index below count and returns when all are done. The calling thread
// works too, so only threads - 1 are started and a count of 1 runs inline. Indices are handed out
// in no fixed order across threads, so bodies must write to separate memory and must not depend on
// each other.
template <class F>
void parallelFor(int count, int threads, F body) {
    std::atomic<int> next{0};
    auto work = [&] {
        // The postfix increment on the atomic fetches and advances in one step, so no two threads
        // get the same index.
        for (int i = next++; i < count; i = next++) body(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

class Precomputation {
public:
    // Keeps a reference to the record, which must therefore outlive this object.
    Precomputation(const AtmosphereParameters& p, int threads)
        : p_(p), radii_(scatteringRadiiOf(p)), threads_(threads) {
        Rg = radii_.Rg, Rt = radii_.Rt, RL = radii_.RL;
        for (int i = 0; i < 3; ++i) {
            betaR.c[i] = p.betaR[i];
            betaMSca.c[i] = p.betaMSca[i];
            betaMEx.c[i] = p.betaMEx[i];
        }
        const double g = p.mieG;
        // The part of the Mie phase function that does not depend on the angle, computed once. For
        // g = 0 it is 3 / (16 pi), and phaseM then equals phaseR.
        mieFactor_ = 1.5 / (4.0 * kPi) * (1.0 - g * g) / (2.0 + g * g);
    }

    AtmosphereTables run(int lastOrder);

private:
    // ---- Geometry and phase functions
    double limit(double r, double mu) const {
        // Distance along the ray to the sphere of radius RL, cut short where the ray meets the
        // sphere of radius Rg first. With Rg = 6360 and r = 6361, looking straight down gives
        // delta2 = 6360 squared and din = 6361 - 6360 = 1.
        double dout = -r * mu + std::sqrt(r * r * (mu * mu - 1.0) + RL * RL);
        const double delta2 = r * r * (mu * mu - 1.0) + Rg * Rg;
        if (delta2 >= 0.0) {
            const double din = -r * mu - std::sqrt(delta2);
            // A negative distance means that the sphere lies behind the ray, as when looking up,
            // and must not shorten it.
            if (din >= 0.0) dout = std::min(dout, din);
        }
        return dout;
    }
    static double phaseR(double mu) { return 3.0 / (16.0 * kPi) * (1.0 + mu * mu); }
    double phaseM(double mu) const {
        const double g = p_.mieG;
        const double x = 1.0 + g * g - 2.0 * g * mu;
        return mieFactor_ * (1.0 + mu * mu) / (x * std::sqrt(x));
    }

    // ---- 2. Transmittance
    double opticalDepth(double H, double r, double mu) const;
    Rgb transmittance(double r, double mu) const {
        double u, v;
        transmittanceUV(radii_, r, mu, u, v);
        return sample2D(transmittance_, u, v);
    }
    // Between the point at r and the point at distance d along mu.
    Rgb transmittance(double r, double mu, double d) const {
        // Law of cosines: radius and view cosine at the far end of the segment. With d = 0 they
        // are r and mu again.
        const double r1 = std::sqrt(r * r + d * d + 2.0 * r * mu * d);
        const double mu1 = (r * mu + d) / r1;
        // The table holds transmittance for whole rays, so a segment is the quotient of the ray
        // from its near end and the ray from its far end. Filtering errors can push the quotient
        // above 1, hence minOne.
        if (mu > 0.0) return minOne(divide(transmittance(r, mu), transmittance(r1, mu1)));
        // For level and downward rays the segment is walked backwards. Taken forwards, a ray that
        // hits the ground would read entries that are practically zero at both ends, and their
        // quotient would be meaningless.
        return minOne(divide(transmittance(r1, -mu1), transmittance(r, -mu)));
    }
    Rgb irradiance(const Grid& table, double r, double muS) const {
        double u, v;
        irradianceUV(radii_, r, muS, u, v);
        return sample2D(table, u, v);
    }
    Rgb texture4D(const Grid& table, double r, double mu, double muS, double nu) const {
        // The width of the table folds two axes: RES_NU blocks, one per view-sun slice, each
        // RES_MU_S texels wide. The hardware-style filter cannot mix across blocks, so two slices
        // are read and mixed by hand. With RES_NU = 8, slice 3 and uMuS = 0.25 the reads are at
        // 3.25 / 8 and 4.25 / 8.
        const InscatterLookup l = inscatterLookup(p_, radii_, r, mu, muS, nu);
        const Rgb a = sample3D(table, (l.nuSlice + l.uMuS) / p_.RES_NU, l.uMu, l.uR);
        const Rgb b = sample3D(table, (l.nuSlice + l.uMuS + 1.0) / p_.RES_NU, l.uMu, l.uR);
        return a * (1.0 - l.nuWeight) + b * l.nuWeight;
    }
    void computeTransmittance();
    void computeDirectIrradiance();

    // ---- 3. Single scattering
    void computeSingleScattering();

    // ---- 4. Multiple scattering
    void computeScatteredAtPoint(bool first);  // deltaJ_ from deltaE_, deltaSR_, deltaSM_
    void computeIrradianceN(bool first);       // deltaE_ from deltaSR_, deltaSM_
    void computeInscatterN();                  // deltaSR_ from deltaJ_

    // The view, sun and view-sun cosines of every texel of a layer.
    void texelCosines(const AtmosphereLayer& layer, int x, int y, double& mu, double& muS, double& nu) const {
        inscatterMuMuSNu(p_, radii_, layer, x + 0.5, y + 0.5, mu, muS, nu);
    }
    Grid inscatterGrid() const { return Grid(p_.RES_MU_S * p_.RES_NU, p_.RES_MU, p_.RES_R, 3); }
    AtmosphereLayer layerOf(int l) const { return atmosphereLayer(l, Rt, Rg, p_.RES_R); }

    const AtmosphereParameters& p_;
    ScatteringRadii radii_;
    int threads_;
    double Rg, Rt, RL;
    Rgb betaR, betaMSca, betaMEx;
    double mieFactor_ = 0.0;
    // State carried between stages. deltaE_ starts as direct sunlight on the ground and then holds
    // the latest order's irradiance. deltaSR_ holds Rayleigh single scattering without its phase
    // function, and from order two on the whole scattered light with the phase included. deltaSM_
    // belongs to single scattering alone and is read only while order two is made.
    Grid transmittance_, deltaE_, deltaSR_, deltaSM_, deltaJ_;
};

// ---- 2. Transmittance -------------------------------------------------------------------------

double Precomputation::opticalDepth(double H, double r, double mu) const {
    // The ray points below the horizon and meets the ground. The huge depth makes the exponential
    // in computeTransmittance vanish. At r = Rg the limit is 0, so any downward ray counts.
    if (mu < -std::sqrt(1.0 - (Rg / r) * (Rg / r))) return 1e9;
    double result = 0.0;
    // Trapezoid rule over equal steps. Each step's end density is kept as the next step's start,
    // so every density is evaluated once.
    const double dx = limit(r, mu) / kTransmittanceSamples;
    double yi = std::exp(-(r - Rg) / H);
    for (int i = 1; i <= kTransmittanceSamples; ++i) {
        const double xj = i * dx;
        const double yj = std::exp(-(std::sqrt(r * r + xj * xj + 2.0 * xj * r * mu) - Rg) / H);
        result += (yi + yj) / 2.0 * dx;
        yi = yj;
    }
    return result;
}

void Precomputation::computeTransmittance() {
    transmittance_ = Grid(p_.TRANSMITTANCE_W, p_.TRANSMITTANCE_H, 1, 3);
    parallelFor(p_.TRANSMITTANCE_H, threads_, [&](int y) {
        for (int x = 0; x < p_.TRANSMITTANCE_W; ++x) {
            double r, mu;
            transmittanceRMu(p_, radii_, x + 0.5, y + 0.5, r, mu);
            const double dR = opticalDepth(p_.HR, r, mu), dM = opticalDepth(p_.HM, r, mu);
            float* out = transmittance_.at(x, y);
            // Attenuation uses the Mie extinction coefficient betaMEx, while the scattering stages
            // use betaMSca, since extinction also covers light that is absorbed.
            for (int c = 0; c < 3; ++c) out[c] = float(std::exp(-(betaR.c[c] * dR + betaMEx.c[c] * dM)));
        }
    });
}

void Precomputation::computeDirectIrradiance() {
    deltaE_ = Grid(p_.SKY_W, p_.SKY_H, 1, 3);
    for (int y = 0; y < p_.SKY_H; ++y)
        for (int x = 0; x < p_.SKY_W; ++x) {
            double r, muS;
            irradianceRMuS(p_, radii_, x + 0.5, y + 0.5, r, muS);
            // Needs the finished transmittance table. The cosine spreads the beam over level
            // ground and is held at 0 when the sun is below the horizontal. The result only feeds
            // the ground reflection of order two; run does not add it to the irradiance output.
            const Rgb e = transmittance(r, muS) * std::max(muS, 0.0);
            for (int c = 0; c < 3; ++c) deltaE_.at(x, y)[c] = float(e.c[c]);
        }
}

// ---- 3. Single scattering -----------------------------------------------------------------------

// Every texel of a row (one layer, one view cosine) looks along the same ray;
// what depends only on the ray is computed once per row.
void Precomputation::computeSingleScattering() {
    deltaSR_ = inscatterGrid();
    deltaSM_ = inscatterGrid();
    // The tangent of 1.5 radians, not of 15 degrees: the constant of the sun cosine mapping used
    // in the inner loop.
    const double tan15 = std::tan(1.5);
    parallelFor(p_.RES_R * p_.RES_MU, threads_, [&](int row) {
        // A row index covers layer and view cosine together. With RES_MU = 128, row 300 is layer
        // 2, y = 44. Each row writes only its own texels, so the threads need no lock.
        const int l = row / p_.RES_MU, y = row % p_.RES_MU;
        const AtmosphereLayer layer = layerOf(l);
        const double r = layer.r;
        double mu, muS0, nu0;
        texelCosines(layer, 0, y, mu, muS0, nu0);
        const int n = kInscatterSamples;
        const double dx = limit(r, mu) / n;
        struct Step {
            double t, ri, cosShadow;
            Tap v;
            Rgb ray, mie;  // density x transmittance from the eye
        };
        std::vector<Step> steps(size_t(n) + 1);
        for (int i = 0; i <= n; ++i) {
            Step& st = steps[size_t(i)];
            st.t = i * dx;
            st.ri = std::sqrt(r * r + st.t * st.t + 2.0 * r * mu * st.t);
            // Rounding can put the end of a ray that meets the ground slightly below Rg; without
            // this the square root in the next line could get a negative argument and give NaN.
            const double rShadow = std::max(Rg, st.ri);
            // Cosine of the horizon seen from this step. A sun lower than this is hidden by the
            // ground.
            st.cosShadow = -std::sqrt(1.0 - Rg * Rg / (rShadow * rShadow));
            double u, v;
            // Only v is used, and it serves every sun cosine at this step. The cosine passed here
            // is a filler; each texel computes its own u below.
            transmittanceUV(radii_, rShadow, 0.0, u, v);
            st.v = tapOf(v, transmittance_.h);
            const Rgb te = transmittance(r, mu, st.t);
            st.ray = te * std::exp(-(rShadow - Rg) / p_.HR);
            st.mie = te * std::exp(-(rShadow - Rg) / p_.HM);
        }
        const Grid& g = transmittance_;
        for (int x = 0; x < deltaSR_.w; ++x) {
            double muX, muS, nu;
            texelCosines(layer, x, y, muX, muS, nu);
            Rgb ray, mie, rayi, miei;
            for (int i = 0; i <= n; ++i) {
                const Step& st = steps[size_t(i)];
                // Sun cosine at the step, from the dot product of the moved point and the sun
                // direction, divided by the new radius. At t = 0 it is muS.
                const double muSi = (nu * st.t + muS * r) / st.ri;
                Rgb rayj, miej;
                // In the ground's shadow both samples stay zero, so the step contributes no light
                // but still takes part in the trapezoid sums.
                if (muSi >= st.cosShadow) {
                    // The transmittance table's cosine axis written out, and it must match
                    // transmittanceUV: a cosine of -0.15 gives 0 and a cosine of 1 gives
                    // atan(tan15) / 1.5 = 1.
                    const Tap a = tapOf(std::atan((muSi + 0.15) / 1.15 * tan15) / 1.5, g.w);
                    const Rgb ts = (rgbOf(g.at(a.i0, st.v.i0)) * (1 - a.f) + rgbOf(g.at(a.i1, st.v.i0)) * a.f) *
                                       (1 - st.v.f) +
                                   (rgbOf(g.at(a.i0, st.v.i1)) * (1 - a.f) + rgbOf(g.at(a.i1, st.v.i1)) * a.f) *
                                       st.v.f;
                    rayj = st.ray * ts;
                    miej = st.mie * ts;
                }
                if (i > 0) {
                    ray += (rayi + rayj) * (dx / 2.0);
                    mie += (miei + miej) * (dx / 2.0);
                }
                rayi = rayj;
                miei = miej;
            }
            // The coefficients are constant along the ray and are applied once after the sum. The
            // phase functions are left out here; the stages of order two multiply them in when
            // they read these grids.
            ray = ray * betaR;
            mie = mie * betaMSca;
            for (int c = 0; c < 3; ++c) {
                deltaSR_.at(x, y, l)[c] = float(ray.c[c]);
                deltaSM_.at(x, y, l)[c] = float(mie.c[c]);
            }
        }
    });
}

// ---- 4. Multiple scattering ---------------------------------------------------------------------

// J: the light scattered towards v at every texel's point, from all directions
// w of the sphere (16 zenith x 32 azimuth samples). The previous order's
// scattering is read at the point's own radius and sun cosine for each
// zenith sample, so its bilinear part is taken once per (layer, sun cosine,
// zenith sample, view-sun slice) and only the view-sun interpolation is left
// per direction; the phase weights towards v are taken once per row.
void Precomputation::computeScatteredAtPoint(bool first) {
    const int n = kSphericalSamples;
    const double dphi = kPi / n, dtheta = kPi / n;
    struct Direction {
        double x, y, z, dw;
    };
    std::vector<Direction> dirs;
    // Directions are stored by zenith sample, 2 * n azimuths each, so dirs[it * 2 * n].z is the
    // cosine shared by the whole group. The code below relies on this order. The solid angles dw
    // add up to about 4 pi.
    for (int it = 0; it < n; ++it)
        for (int ip = 0; ip < 2 * n; ++ip) {
            const double theta = (it + 0.5) * dtheta, phi = (ip + 0.5) * dphi;
            dirs.push_back({std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta),
                            dtheta * dphi * std::sin(theta)});
        }
    const int slices = p_.RES_NU + 1;  // the slice above the last is read with weight 0
    const size_t perSun = size_t(n) * slices;
    const size_t perLayer = perSun * p_.RES_MU_S;
    // The Mie part is allocated and filled only for order two, as later orders carry everything in
    // deltaSR_.
    std::vector<Rgb> rayBySlice(perLayer * p_.RES_R), mieBySlice(first ? perLayer * p_.RES_R : 0);
    parallelFor(p_.RES_R, threads_, [&](int l) {
        const AtmosphereLayer layer = layerOf(l);
        const double r = std::clamp(layer.r, Rg, Rt);
        for (int j = 0; j < p_.RES_MU_S; ++j) {
            // The first RES_MU_S columns are enough, because the sun cosine repeats in each
            // view-sun block; the texel loop finds its entry with x % RES_MU_S.
            double mu0, muS, nu0;
            texelCosines(layer, j, 0, mu0, muS, nu0);
            muS = std::clamp(muS, -1.0, 1.0);
            for (int it = 0; it < n; ++it) {
                // The view-sun cosine passed is a filler, since all slices are read in the loop
                // below and only uMu, uMuS and uR are used.
                const InscatterLookup lk = inscatterLookup(p_, radii_, r, dirs[size_t(it) * 2 * n].z, muS, 0.0);
                for (int k = 0; k < slices; ++k) {
                    const double s = (k + lk.uMuS) / p_.RES_NU;
                    const size_t i = l * perLayer + j * perSun + size_t(it) * slices + k;
                    rayBySlice[i] = sample3D(deltaSR_, s, lk.uMu, lk.uR);
                    if (first) mieBySlice[i] = sample3D(deltaSM_, s, lk.uMu, lk.uR);
                }
            }
        }
    });
    // The ground's irradiance along row 0 of the previous order's table (r = Rg).
    std::vector<Rgb> groundE(size_t(p_.SKY_W));
    for (int x = 0; x < p_.SKY_W; ++x) groundE[size_t(x)] = rgbOf(deltaE_.at(x, 0));
    // Divided by pi because a diffuse surface spreads its irradiance evenly, which turns
    // irradiance into radiance.
    const double reflectance = p_.AVERAGE_GROUND_REFLECTANCE / kPi;

    Grid J = inscatterGrid();
    parallelFor(p_.RES_R * p_.RES_MU, threads_, [&](int row) {
        const int l = row / p_.RES_MU, y = row % p_.RES_MU;
        const AtmosphereLayer layer = layerOf(l);
        const double r = std::clamp(layer.r, Rg, Rt);
        double mu, muS0, nu0;
        texelCosines(layer, 0, y, mu, muS0, nu0);
        mu = std::clamp(mu, -1.0, 1.0);
        // The view vector lies in the x-z plane with z pointing up, so it needs no y component.
        const double vx = std::sqrt(1.0 - mu * mu), vz = mu;
        const Rgb bR = betaR * std::exp(-(r - Rg) / p_.HR), bM = betaMSca * std::exp(-(r - Rg) / p_.HM);
        std::vector<Rgb> weight(dirs.size());
        for (size_t di = 0; di < dirs.size(); ++di) {
            const double nu2 = vx * dirs[di].x + vz * dirs[di].z;
            // Everything that turns light from direction w into light scattered towards v: local
            // coefficient, phase and solid angle. It does not depend on the sun, so all texels of
            // the row share it.
            weight[di] = (bR * phaseR(nu2) + bM * phaseM(nu2)) * dirs[di].dw;
        }
        // Distance to the ground for each zenith sample. It stays 0 where the direction misses the
        // ground, and the direction loop tests for that.
        double dground[kSphericalSamples] = {};
        Rgb gtransp[kSphericalSamples];
        const double cthetamin = -std::sqrt(1.0 - (Rg / r) * (Rg / r));
        for (int it = 0; it < n; ++it) {
            const double ctheta = dirs[size_t(it) * 2 * n].z;
            if (ctheta < cthetamin) {
                dground[it] = -r * ctheta - std::sqrt(r * r * (ctheta * ctheta - 1.0) + Rg * Rg);
                // Taken from the ground point looking back up, which is the same path with an
                // upward cosine. For straight down the distance is r - Rg and the cosine comes out
                // as 1. The reflectance is folded in here.
                gtransp[it] = transmittance(Rg, -(r * ctheta + dground[it]) / Rg, dground[it]) * reflectance;
            }
        }
        for (int x = 0; x < J.w; ++x) {
            const int j = x % p_.RES_MU_S;
            double muX, muS, nu;
            texelCosines(layer, x, y, muX, muS, nu);
            muS = std::clamp(muS, -1.0, 1.0);
            // For given view and sun cosines the angle between them has a limited range. With mu =
            // 0.6 and muS = 0.8 it is 0.48 plus or minus 0.48, so nu lies from 0 to 0.96. Texels
            // outside that range are moved to its edge.
            const double var = vx * std::sqrt(1.0 - muS * muS);
            nu = std::clamp(nu, muS * mu - var, muS * mu + var);
            // Solves sx * vx + sz * vz = nu for the sun vector. For a vertical view the azimuth is
            // free and vx is 0, so sx is set to 0 and sy takes the rest.
            const double sx = vx == 0.0 ? 0.0 : (nu - muS * mu) / vx;
            const double sy = std::sqrt(std::max(0.0, 1.0 - sx * sx - muS * muS)), sz = muS;
            const Rgb* rays = &rayBySlice[l * perLayer + j * perSun];
            const Rgb* mies = first ? &mieBySlice[l * perLayer + j * perSun] : nullptr;
            Rgb sum;
            for (int it = 0; it < n; ++it) {
                const Rgb* raysAt = rays + size_t(it) * slices;
                const Rgb* miesAt = first ? mies + size_t(it) * slices : nullptr;
                const bool ground = dground[it] > 0.0;
                for (int ip = 0; ip < 2 * n; ++ip) {
                    const size_t di = size_t(it) * 2 * n + ip;
                    const Direction& w = dirs[di];
                    const double nu1 = sx * w.x + sy * w.y + sz * w.z;
                    Rgb light;
                    if (ground) {
                        // Sun cosine at the point where direction w meets the ground. The next
                        // line writes out the irradiance table's cosine axis, where -0.2 maps to 0
                        // and 1 maps to 1.
                        const double groundMuS = (dground[it] * nu1 + r * muS) / Rg;
                        const Tap a = tapOf((groundMuS + 0.2) / 1.2, p_.SKY_W);
                        light = gtransp[it] * (groundE[size_t(a.i0)] * (1 - a.f) + groundE[size_t(a.i1)] * a.f);
                    }
                    double lerp = (nu1 + 1.0) / 2.0 * (p_.RES_NU - 1.0);
                    // With RES_NU = 8, nu1 = 1 gives lerp = 7, so s0 = 7 with fraction 0, and s0 +
                    // 1 reads the extra slice with no weight.
                    const int s0 = std::clamp(int(lerp), 0, p_.RES_NU - 1);
                    lerp -= s0;
                    const Rgb ray = raysAt[s0] * (1.0 - lerp) + raysAt[s0 + 1] * lerp;
                    if (first) {
                        const Rgb mie = miesAt[s0] * (1.0 - lerp) + miesAt[s0 + 1] * lerp;
                        // Single scattering was stored without phase functions, so they are
                        // applied here; adding them in the other branch would count them twice.
                        light += ray * phaseR(nu1) + mie * phaseM(nu1);
                    } else {
                        light += ray;
                    }
                    sum += light * weight[di];
                }
            }
            for (int c = 0; c < 3; ++c) J.at(x, y, l)[c] = float(sum.c[c]);
        }
    });
    deltaJ_ = std::move(J);
}

// The ground's irradiance from the previous order's scattering (upper hemisphere).
void Precomputation::computeIrradianceN(bool first) {
    Grid E(p_.SKY_W, p_.SKY_H, 1, 3);
    const double dphi = kPi / kIrradianceSamples, dtheta = kPi / kIrradianceSamples;
    parallelFor(p_.SKY_H, threads_, [&](int y) {
        for (int x = 0; x < p_.SKY_W; ++x) {
            double r, muS;
            irradianceRMuS(p_, radii_, x + 0.5, y + 0.5, r, muS);
            const double sx = std::max(std::sqrt(std::max(0.0, 1.0 - muS * muS)), 0.0), sz = muS;
            Rgb result;
            for (int ip = 0; ip < 2 * kIrradianceSamples; ++ip) {
                const double phi = (ip + 0.5) * dphi;
                // Half of the zenith steps, 16 of pi / 32, end at the horizon, while the 64
                // azimuth steps go all the way round.
                for (int it = 0; it < kIrradianceSamples / 2; ++it) {
                    const double theta = (it + 0.5) * dtheta;
                    const double dw = dtheta * dphi * std::sin(theta);
                    const double wx = std::cos(phi) * std::sin(theta), wz = std::cos(theta);
                    const double nu = sx * wx + sz * wz;
                    Rgb light = texture4D(deltaSR_, r, wz, muS, nu);
                    if (first) light = light * phaseR(nu) + texture4D(deltaSM_, r, wz, muS, nu) * phaseM(nu);
                    // The cosine wz weighs light by its angle to level ground; a uniform sky of
                    // radiance L would give about pi * L.
                    result += light * (wz * dw);
                }
            }
            for (int c = 0; c < 3; ++c) E.at(x, y)[c] = float(result.c[c]);
        }
    });
    deltaE_ = std::move(E);
}

// This order's scattering along every texel's ray, gathered from J. The
// texels of a row share the ray: the transmittance to each step and J's
// bilinear part in (view cosine, radius) along the folded s axis are taken
// once per row and step; each texel only interpolates along s.
void Precomputation::computeInscatterN() {
    Grid S = inscatterGrid();
    const int n = kInscatterSamples;
    parallelFor(p_.RES_R * p_.RES_MU, threads_, [&](int row) {
        const int l = row / p_.RES_MU, y = row % p_.RES_MU;
        const AtmosphereLayer layer = layerOf(l);
        const double r = layer.r;
        double mu, muS0, nu0;
        texelCosines(layer, 0, y, mu, muS0, nu0);
        const double dx = limit(r, mu) / n;
        const int w = S.w;
        std::vector<double> t(size_t(n) + 1), ri(size_t(n) + 1);
        std::vector<Rgb> columns(size_t(n + 1) * w), trans(size_t(n) + 1);
        for (int i = 0; i <= n; ++i) {
            t[i] = i * dx;
            ri[i] = std::sqrt(r * r + t[i] * t[i] + 2.0 * r * mu * t[i]);
            const double mui = (r * mu + t[i]) / ri[i];
            trans[i] = transmittance(r, mu, t[i]);
            // The sun and view-sun cosines are fillers: only the view cosine and radius
            // coordinates are used, as the columns keep the whole s axis for the texels.
            const InscatterLookup lk = inscatterLookup(p_, radii_, ri[i], mui, 0.0, 0.0);
            const Tap b = tapOf(lk.uMu, deltaJ_.h), c = tapOf(lk.uR, deltaJ_.d);
            for (int s = 0; s < w; ++s)
                columns[size_t(i) * w + s] =
                    (rgbOf(deltaJ_.at(s, b.i0, c.i0)) * (1 - b.f) + rgbOf(deltaJ_.at(s, b.i1, c.i0)) * b.f) *
                        (1 - c.f) +
                    (rgbOf(deltaJ_.at(s, b.i0, c.i1)) * (1 - b.f) + rgbOf(deltaJ_.at(s, b.i1, c.i1)) * b.f) * c.f;
        }
        for (int x = 0; x < w; ++x) {
            double muX, muS, nu;
            texelCosines(layer, x, y, muX, muS, nu);
            // Splits the view-sun cosine into a slice and a fraction. At nu = 1 the slice is the
            // last one and the fraction 0, so the second read, which tapOf clamps to the edge, has
            // no weight.
            double lerp = (nu + 1.0) / 2.0 * (p_.RES_NU - 1.0);
            const double slice = std::floor(lerp);
            lerp -= slice;
            Rgb sum, yi;
            for (int i = 0; i <= n; ++i) {
                const double muSi = (nu * t[i] + muS * r) / ri[i];
                const double uMuS = inscatterUMuS(p_, muSi);
                const Rgb* col = &columns[size_t(i) * w];
                auto along = [&](double s) {
                    const Tap a = tapOf(s, w);
                    return col[a.i0] * (1 - a.f) + col[a.i1] * a.f;
                };
                // J already contains density, coefficients and phase, so the transmittance back to
                // the eye is the only factor left.
                const Rgb yj = (along((slice + uMuS) / p_.RES_NU) * (1.0 - lerp) +
                                along((slice + uMuS + 1.0) / p_.RES_NU) * lerp) *
                               trans[i];
                if (i > 0) sum += (yi + yj) * (dx / 2.0);
                yi = yj;
            }
            for (int c = 0; c < 3; ++c) S.at(x, y, l)[c] = float(sum.c[c]);
        }
    });
    // Replaces the previous order's scattering, so this stage has to be the last of its order.
    deltaSR_ = std::move(S);
}

// ---- 5. The order loop ------------------------------------------------------------------------------

AtmosphereTables Precomputation::run(int lastOrder) {
    computeTransmittance();
    computeDirectIrradiance();
    computeSingleScattering();

    AtmosphereTables out;
    out.transmittance = transmittance_.v;
    // Stays zero when lastOrder is 1, since only orders two and up are added.
    out.irradiance.assign(size_t(p_.SKY_W) * p_.SKY_H * 3, 0.0f);
    const size_t texels = deltaSR_.v.size() / 3;
    out.inscatter.resize(texels * 4);
    for (size_t i = 0; i < texels; ++i) {
        for (int c = 0; c < 3; ++c) out.inscatter[i * 4 + c] = deltaSR_.v[i * 3 + c];
        // Only the red channel of Mie single scattering is kept, in the fourth channel; the other
        // two are dropped from the output.
        out.inscatter[i * 4 + 3] = deltaSM_.v[i * 3];
    }

    for (int order = 2; order <= lastOrder; ++order) {
        const bool first = order == 2;
        // The order of these three calls matters: the first two read the previous order's
        // deltaSR_, and the third overwrites it.
        computeScatteredAtPoint(first);
        computeIrradianceN(first);
        computeInscatterN();
        for (size_t i = 0; i < out.irradiance.size(); ++i) out.irradiance[i] += deltaE_.v[i];
        // Orders above one carry their phase already; the table stores them divided by the Rayleigh phase.
        for (int l = 0; l < p_.RES_R; ++l) {
            const AtmosphereLayer layer = layerOf(l);
            for (int y = 0; y < p_.RES_MU; ++y)
                for (int x = 0; x < deltaSR_.w; ++x) {
                    double mu, muS, nu;
                    texelCosines(layer, x, y, mu, muS, nu);
                    // At least 3 / (16 pi), about 0.06, for any cosine, so the division below
                    // cannot meet a zero.
                    const double pr = phaseR(nu);
                    // The same index addresses the output and deltaSR_, so inscatterTexelIndex has
                    // to agree with the texel order of Grid::at.
                    const size_t i = inscatterTexelIndex(p_, x, y, l);
                    for (int c = 0; c < 3; ++c) out.inscatter[i * 4 + c] += float(deltaSR_.v[i * 3 + c] / pr);
                }
        }
    }
    return out;
}

}  // namespace

AtmosphereTables computeAtmosphereTables(const AtmosphereParameters& p, const AtmosphereTableOptions& options) {
    // hardware_concurrency may return 0 when the number of cores is unknown; the lower bound of 1
    // in the next line covers that.
    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    Precomputation pre(p, std::max(threads, 1));
    // An order below 1 is treated as 1, which gives single scattering only.
    return pre.run(std::max(options.lastOrder, 1));
}

}  // namespace KST
