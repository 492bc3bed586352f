/*
 * Gives scripts arithmetic, statistics, integration and fitting over spectra held in client
 * arrays. Most members work on the first NumberOfPixels elements (m_pixels, read through
 * pixels()); the window, interpolation and regression members take their lengths from their own
 * arguments. Each input is fetched with Array::take and checked for finite values before any
 * output is written. A short or non-finite input therefore leaves the outputs untouched and
 * answers false or 0. Spline interpolation and polynomial regression go to the numerics library
 * through runNumerics, which sends the library's messages to the error log and turns a library
 * stop into false.
 */
#include "app/automation/I_GenSpectralMath.h"

#include "app/automation/NumericsMessageCapture.h"
#include "numerics/PolynomialRegression.h"
#include "numerics/SplineDriver.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/FailureReports.h"
#include "platform/automation/HandlerGuard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <source_location>
#include <string>
#include <vector>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using Array = I_GenSpectralMath::Array;

namespace {

// Names this object in the report of a handler exception from runNumerics.
constexpr const char* kSpectralMathSourceName = "I_GenSpectralMath";
// The spline driver's cubic-spline interpolant with not-a-knot ends.
constexpr int32_t kCubicSplineInterpolant = 1;
// The number of regression statistics the library writes; it matches the size of 10 that the table
// declares for stats.
constexpr size_t kStatistics = 10;

bool spectralMathAllFinite(const double* values, size_t count)
{
    // An empty range counts as all finite.
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// A message of the numerical library goes to the error log; a warning of a call that went on
// does not fail an outside client's call, the message of a stop does.
void logNumericsMessage(const std::string& text, bool stopped)
{
    platform::automation::ErrorLogSink* sink = platform::automation::errorLogSink();
    // Nothing is logged when the library printed nothing or no error log is set up.
    if (text.empty() || !sink)
        return;
    if (stopped) {
        sink->logMessage(text);
        return;
    }
    const platform::automation::FailureReports kept;
    sink->logMessage(text);
}

// Runs one call into the numerical library with its messages caught: they reach the error log
// instead of standard output. A stop (the stop hook throws) is reported after its message, as
// a handler's exception is, and answers false.
template <class F>
bool runNumerics(F&& body, std::source_location where = std::source_location::current())
{
    // The capture lives for the whole call, so messages printed before a stop can still be read in
    // the catch block.
    const NumericsMessageCapture messages;
    try {
        body();
    } catch (...) {
        logNumericsMessage(messages.text(), true);
        // The default argument where is evaluated at the runNumerics call, so the reported line is
        // the caller's, not this one.
        platform::automation::reportHandlerException(kSpectralMathSourceName,
                                                     static_cast<int>(where.line()));
        return false;
    }
    logNumericsMessage(messages.text(), false);
    return true;
}

bool spectralMathRefuse(const std::string& why)
{
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

// The first count elements of an array when it holds that many and all are finite; else null.
// A short or non-finite array gets the neutral result with no reason, for a client as for a
// script.
const double* finiteInput(const Array& array, size_t count)
{
    const double* values = array.take(count);
    // Only the first count elements are checked. Elements beyond them may hold anything.
    return values != nullptr && spectralMathAllFinite(values, count) ? values : nullptr;
}

// out[i] = f(a[i], b[i]) for i < count; FALSE, writing nothing, for a short array or a
// non-finite input.
template <class F> bool elementWise(size_t count, const Array& a, const Array& b, Array out, F f)
{
    // Zero pixels answer true without touching any array.
    if (count == 0)
        return true;
    const double* x = finiteInput(a, count);
    const double* y = finiteInput(b, count);
    double* o = out.take(count);
    // All three arrays are fetched and checked before the first write, so a failure leaves out
    // unchanged. out may be the same array as a or b, since each o[i] depends only on index i.
    if (x == nullptr || y == nullptr || o == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
        o[i] = f(x[i], y[i]);
    return true;
}

template <class F> bool withConstant(size_t count, const Array& a, double constant, Array out, F f)
{
    if (count == 0)
        return true;
    // Unlike a bad array, a non-finite constant is refused with a reason.
    if (!std::isfinite(constant))
        return spectralMathRefuse("the constant is not a number.");
    // a is passed as both inputs so that elementWise checks it, and the second value is ignored.
    return elementWise(count, a, a, out, [&](double x, double) { return f(x, constant); });
}

// The three processing formulas over (sample - dark) / (reference - dark); f(ratio, i)
// gives the element, and a zero denominator gives 0.
template <class F>
bool processing(size_t count, const Array& dark, const Array& reference, const Array& sample,
                Array out, F f)
{
    if (count == 0)
        return true;
    const double* d = finiteInput(dark, count);
    const double* r = finiteInput(reference, count);
    const double* s = finiteInput(sample, count);
    double* o = out.take(count);
    if (d == nullptr || r == nullptr || s == nullptr || o == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const double denominator = r[i] - d[i];
        // Example: dark 100, reference 1100 and sample 600 give ratio 500 / 1000 = 0.5. Absorbance
        // is then -log10(0.5) ≈ 0.301 and transmission is 0.5. When reference equals dark, f is
        // not called.
        o[i] = denominator == 0.0 ? 0.0 : f((s[i] - d[i]) / denominator, i);
    }
    return true;
}

// The sum of values[first..last].
double sumOf(const double* values, size_t first, size_t last)
{
    double sum = 0.0;
    // Both ends are included. Every caller keeps last >= first.
    for (size_t i = first; i <= last; ++i)
        sum += values[i];
    return sum;
}

// The window [start, end] of an array: its elements, or null when the window is empty,
// starts below 0, reaches beyond the array or holds a non-finite value.
const double* window(const Array& array, int16_t start, int16_t end)
{
    if (start < 0 || end < start)
        return nullptr;
    // Taking end + 1 elements proves the array reaches index end; only start..end must be finite.
    // Example: start 2, end 5 takes 6 elements and checks 4.
    const double* values = array.take(static_cast<size_t>(end) + 1);
    return values != nullptr &&
                   spectralMathAllFinite(values + start, static_cast<size_t>(end - start) + 1)
               ? values
               : nullptr;
}

} // namespace

I_GenSpectralMath::I_GenSpectralMath()
    : AutomationObject(platform::automation::findClassByName("I_GenSpectralMath"))
{}

const DispatchTable& I_GenSpectralMath::table()
{
    static const DispatchTable t = [] {
        using C = I_GenSpectralMath;
        DispatchBinder<C> b;
        b.property("NumberOfPixels", &C::GetNumberOfPixels, &C::SetNumberOfPixels)
            .arraySize("NumberOfPixels")
            .method("AddSpectra", &C::AddSpectra, {"spec1", "spec2", "res"})
            .method("SubtractSpectra", &C::SubtractSpectra, {"spec1", "spec2", "res"})
            .method("MultiplySpectra", &C::MultiplySpectra, {"spec1", "spec2", "res"})
            .method("DivideSpectra", &C::DivideSpectra, {"spec1", "spec2", "res"})
            .method("AddConstant", &C::AddConstant, {"spec1", "constant", "res"})
            .method("SubtractConstant", &C::SubtractConstant, {"spec", "constant", "res"})
            .method("MultiplyConstant", &C::MultiplyConstant, {"spec", "constant", "res"})
            .method("DivideConstant", &C::DivideConstant, {"spec", "constant", "res"})
            .method("Log10Spectrum", &C::Log10Spectrum, {"spec", "res"})
            .method("Average", &C::Average, {"spec"})
            .method("AverageWindow", &C::AverageWindow, {"spec", "startpixel", "endpixel"})
            .arraySize("spec", "endpixel + 1")
            .method("Sum", &C::Sum, {"spec"})
            .method("SumWindow", &C::SumWindow, {"spec", "startpixel", "endpixel"})
            .arraySize("spec", "endpixel + 1")
            .method("GetMaxValue", &C::GetMaxValue, {"spec"})
            .method("GetMinValue", &C::GetMinValue, {"spec"})
            .method("CalculateAbsorbance", &C::CalculateAbsorbance,
                    {"dark", "reference", "sample", "absorbance"})
            .method("CalculateTransmission", &C::CalculateTransmission,
                    {"dark", "reference", "sample", "transmission"})
            .method("CalculateIrradiance", &C::CalculateIrradiance,
                    {"dark", "sample", "reference", "irradconvarray", "irradiance"})
            .method("Boxcar", &C::Boxcar, {"spec", "width", "res"})
            .method("Integrate", &C::Integrate, {"wavelength", "spectrum", "type"})
            .method("IntegrateWindow", &C::IntegrateWindow,
                    {"wavelength", "spectrum", "startpix", "endpix", "type"})
            .arraySize("wavelength", "endpix + 1")
            .arraySize("spectrum", "endpix + 1")
            .method(
                "Interpolate", &C::Interpolate,
                {"wlin", "datain", "numpointsin", "derivative", "wlout", "numpointsout", "dataout"})
            .arraySize("wlin", "numpointsin")
            .arraySize("datain", "numpointsin")
            .arraySize("wlout", "numpointsout")
            .arraySize("dataout", "numpointsout")
            .method("PolynomialRegression", &C::PolynomialRegression,
                    {"numpoints", "xdata", "ydata", "order", "coefs", "stats"})
            .arraySize("xdata", "numpoints")
            .arraySize("ydata", "numpoints")
            .arraySize("coefs", "order + 1")
            .arraySize("stats", "10")
            .method("Derivative", &C::Derivative,
                    {"spectrum", "wavelength", "order", "type", "result"});
        return b.table();
    }();
    return t;
}

void I_GenSpectralMath::SetNumberOfPixels(int16_t value)
{
    // A negative count is ignored and the previous count kept.
    if (value >= 0)
        m_pixels = value;
}

bool I_GenSpectralMath::AddSpectra(Array spec1, Array spec2, Array res)
{
    return elementWise(pixels(), spec1, spec2, res, [](double a, double b) { return a + b; });
}

bool I_GenSpectralMath::SubtractSpectra(Array spec1, Array spec2, Array res)
{
    return elementWise(pixels(), spec1, spec2, res, [](double a, double b) { return a - b; });
}

bool I_GenSpectralMath::MultiplySpectra(Array spec1, Array spec2, Array res)
{
    return elementWise(pixels(), spec1, spec2, res, [](double a, double b) { return a * b; });
}

bool I_GenSpectralMath::DivideSpectra(Array spec1, Array spec2, Array res)
{
    // Division by a zero element gives 0 instead of an infinity.
    return elementWise(pixels(), spec1, spec2, res,
                       [](double a, double b) { return b == 0.0 ? 0.0 : a / b; });
}

bool I_GenSpectralMath::AddConstant(Array spec1, double constant, Array res)
{
    return withConstant(pixels(), spec1, constant, res, [](double a, double c) { return c + a; });
}

bool I_GenSpectralMath::SubtractConstant(Array spec, double constant, Array res)
{
    return withConstant(pixels(), spec, constant, res, [](double a, double c) { return a - c; });
}

bool I_GenSpectralMath::MultiplyConstant(Array spec, double constant, Array res)
{
    return withConstant(pixels(), spec, constant, res, [](double a, double c) { return c * a; });
}

bool I_GenSpectralMath::DivideConstant(Array spec, double constant, Array res)
{
    return withConstant(pixels(), spec, constant, res,
                        [](double a, double c) { return c == 0.0 ? 0.0 : a / c; });
}

bool I_GenSpectralMath::Log10Spectrum(Array spec, Array res)
{
    // An element of 0 or below gives 0 instead of an undefined logarithm.
    return elementWise(pixels(), spec, spec, res,
                       [](double a, double) { return a > 0.0 ? std::log10(a) : 0.0; });
}

double I_GenSpectralMath::Average(Array spec)
{
    // Element 0 is left out of the mean; with one element there is nothing to average.
    const size_t n = pixels();
    if (n < 2)
        return 0.0;
    // Example: 4 pixels and spec [9, 1, 2, 3] give (1 + 2 + 3) / 3 = 2. spec[0] must still be
    // finite for the call to succeed.
    const double* a = finiteInput(spec, n);
    return a == nullptr ? 0.0 : sumOf(a, 1, n - 1) / static_cast<double>(n - 1);
}

double I_GenSpectralMath::AverageWindow(Array spec, int16_t startpixel, int16_t endpixel)
{
    const double* a = window(spec, startpixel, endpixel);
    if (a == nullptr)
        return 0.0;
    const size_t first = static_cast<size_t>(startpixel);
    const size_t last = static_cast<size_t>(endpixel);
    // window has ensured end >= start, so the divisor is at least 1.
    return sumOf(a, first, last) / static_cast<double>(last - first + 1);
}

double I_GenSpectralMath::Sum(Array spec)
{
    const size_t n = pixels();
    if (n < 2)
        return 0.0;
    const double* a = finiteInput(spec, n);
    // As in Average, element 0 is checked but not added.
    return a == nullptr ? 0.0 : sumOf(a, 1, n - 1);
}

double I_GenSpectralMath::SumWindow(Array spec, int16_t startpixel, int16_t endpixel)
{
    const double* a = window(spec, startpixel, endpixel);
    return a == nullptr ? 0.0
                        : sumOf(a, static_cast<size_t>(startpixel), static_cast<size_t>(endpixel));
}

double I_GenSpectralMath::GetMaxValue(Array spec)
{
    // At least one element is read even when NumberOfPixels is 0, so max_element never sees an
    // empty range.
    const size_t n = std::max<size_t>(pixels(), 1);
    const double* a = finiteInput(spec, n);
    return a == nullptr ? 0.0 : *std::max_element(a, a + n);
}

double I_GenSpectralMath::GetMinValue(Array spec)
{
    const size_t n = std::max<size_t>(pixels(), 1);
    const double* a = finiteInput(spec, n);
    return a == nullptr ? 0.0 : *std::min_element(a, a + n);
}

bool I_GenSpectralMath::CalculateAbsorbance(Array dark, Array reference, Array sample,
                                            Array absorbance)
{
    return processing(pixels(), dark, reference, sample, absorbance,
                      [](double ratio, size_t) { return ratio > 0.0 ? -std::log10(ratio) : 0.0; });
}

bool I_GenSpectralMath::CalculateTransmission(Array dark, Array reference, Array sample,
                                              Array transmission)
{
    // A plain ratio, not a percentage.
    return processing(pixels(), dark, reference, sample, transmission,
                      [](double ratio, size_t) { return ratio; });
}

bool I_GenSpectralMath::CalculateIrradiance(Array dark, Array sample, Array reference,
                                            Array irradconvarray, Array irradiance)
{
    const size_t n = pixels();
    if (n == 0)
        return true;
    // The conversion factors are checked before processing checks the other three arrays.
    const double* factors = finiteInput(irradconvarray, n);
    if (factors == nullptr)
        return false;
    // reference is passed before sample, the order processing takes, although this member takes
    // sample first.
    return processing(n, dark, reference, sample, irradiance,
                      [&](double ratio, size_t i) { return ratio * factors[i]; });
}

bool I_GenSpectralMath::Boxcar(Array spec, int16_t width, Array res)
{
    const size_t n = pixels();
    const double* a = finiteInput(spec, n);
    double* out = res.take(n);
    if (a == nullptr || out == nullptr)
        return false;
    // A width of 0 or less writes nothing and leaves res as it was, yet answers true.
    if (width <= 0)
        return true;
    // The work copy lets res be the same array as spec.
    const std::vector<double> work(a, a + n);
    const size_t w = static_cast<size_t>(width);
    const double span = static_cast<double>(2 * w + 1);
    // Only centres with w elements on each side are written; the first and last w elements of res
    // keep their earlier values. Example: n = 5 and w = 1 write res[1..3], each the mean of three
    // neighbours. When 2w + 1 exceeds n, nothing is written.
    for (size_t i = w; i + w < n; ++i)
        out[i] = sumOf(work.data(), i - w, i + w) / span;
    return true;
}

double I_GenSpectralMath::Integrate(Array wavelength, Array spectrum, int16_t type)
{
    const size_t n = pixels();
    // type must lie from kRectangular to kSimpsons. Fewer than two points give 0.
    if (n < 2 || type < kRectangular || type > kSimpsons)
        return 0.0;
    const double* x = finiteInput(wavelength, n);
    const double* y = finiteInput(spectrum, n);
    if (x == nullptr || y == nullptr)
        return 0.0;
    double sum = 0.0;
    // Panels start at even indices. Example: with n = 5 they start at 0 and 2; with n = 4 only the
    // panel at 0 runs and the interval from 2 to 3 is left out.
    if (type == kSimpsons) {
        // The panel width is taken from the panel's first interval.
        for (size_t j = 0; j + 2 <= n - 1; j += 2)
            sum += (x[j + 1] - x[j]) * (y[j] + 4.0 * y[j + 1] + y[j + 2]) / 3.0;
        return sum;
    }
    // The rectangular rule uses each interval's left value. A type between the two ends uses the
    // mean of both ends of the interval.
    for (size_t i = 0; i + 1 < n; ++i)
        sum += (x[i + 1] - x[i]) * (type == kRectangular ? y[i] : (y[i] + y[i + 1]) / 2.0);
    return sum;
}

double I_GenSpectralMath::IntegrateWindow(Array wavelength, Array spectrum, int16_t startpix,
                                          int16_t endpix, int16_t type)
{
    // Every rule needs lo < hi - 1 and leaves the interval from hi - 1 to hi out.
    const int lo = startpix;
    const int hi = endpix;
    // Example: startpix 2 and endpix 7 give 2 panels (j = 2 and 4, reading y up to index 6) and
    // needed = 7 for every rule. startpix 3 and endpix 4 answer 0.
    if (lo < 0 || lo >= hi - 1 || type < kRectangular || type > kSimpsons)
        return 0.0;
    // Integer halving drops an odd leftover interval from Simpson's rule.
    const int panels = (hi - lo) / 2;
    // The last element read: x[hi - 1] for the two sums, y[lo + 2 * panels] for Simpson.
    const size_t needed = static_cast<size_t>(type == kSimpsons ? lo + 2 * panels + 1 : hi);
    const double* x = finiteInput(wavelength, needed);
    const double* y = finiteInput(spectrum, needed);
    if (x == nullptr || y == nullptr)
        return 0.0;
    double sum = 0.0;
    if (type == kSimpsons) {
        for (int k = 0; k < panels; ++k) {
            const int j = lo + 2 * k;
            sum += (x[j + 1] - x[j]) * (y[j] + 4.0 * y[j + 1] + y[j + 2]) / 3.0;
        }
        return sum;
    }
    for (int i = lo; i <= hi - 2; ++i)
        sum += (x[i + 1] - x[i]) * (type == kRectangular ? y[i] : (y[i] + y[i + 1]) / 2.0);
    return sum;
}

bool I_GenSpectralMath::Interpolate(Array wlin, Array datain, int16_t numpointsin,
                                    int16_t derivative, Array wlout, int16_t numpointsout,
                                    Array dataout)
{
    // Counts below 1 are refused with a reason. Short or non-finite arrays, as elsewhere, give
    // false without one.
    if (numpointsin < 1 || numpointsout < 1)
        return spectralMathRefuse("the point counts are " + std::to_string(numpointsin) + " and " +
                                  std::to_string(numpointsout) + ", not both 1 or more.");
    const size_t ndata = static_cast<size_t>(numpointsin);
    const size_t count = static_cast<size_t>(numpointsout);
    const double* x = finiteInput(wlin, ndata);
    const double* y = finiteInput(datain, ndata);
    const double* xvec = finiteInput(wlout, count);
    double* out = dataout.take(count);
    if (x == nullptr || y == nullptr || xvec == nullptr || out == nullptr)
        return false;
    // A failure the library stops on throws (the program's stop hook): nothing is written.
    return runNumerics([&] {
        // The library writes into a local vector that is copied out only after it returns, so a
        // stop leaves dataout untouched.
        std::vector<double> values(count);
        // derivative is passed to the library unchanged.
        numerics::DSPLEZ(numpointsin, x, y, kCubicSplineInterpolant, derivative, numpointsout, xvec,
                         values.data());
        std::copy(values.begin(), values.end(), out);
    });
}

bool I_GenSpectralMath::PolynomialRegression(int32_t numpoints, Array xdata, Array ydata,
                                             int32_t order, Array coefs, Array stats)
{
    // Widened to 64 bits so order + 2 cannot overflow for the largest order. Example: order 2
    // needs at least 4 points and fills 3 coefficients.
    if (order < 0 || int64_t{numpoints} < int64_t{order} + 2)
        return spectralMathRefuse("a fit of order " + std::to_string(order) +
                                  " takes an order of 0 or more and at least order + 2 points, "
                                  "not " +
                                  std::to_string(numpoints) + ".");
    const size_t nobs = static_cast<size_t>(numpoints);
    const size_t terms = static_cast<size_t>(order) + 1;
    const double* x = finiteInput(xdata, nobs);
    const double* y = finiteInput(ydata, nobs);
    // coefs must hold order + 1 elements and stats must hold ten, as the table declares.
    double* b = coefs.take(terms);
    double* stat = stats.take(kStatistics);
    if (x == nullptr || y == nullptr || b == nullptr || stat == nullptr)
        return false;
    return runNumerics([&] {
        std::vector<double> coefficients(terms);
        std::vector<double> work(terms);
        std::vector<double> statistics(kStatistics);
        numerics::DRCURV(numpoints, x, y, order, coefficients.data(), work.data(),
                         statistics.data());
        // Coefficients and statistics are copied out only after the library returns, so a stop
        // writes neither.
        std::copy(coefficients.begin(), coefficients.end(), b);
        std::copy(statistics.begin(), statistics.end(), stat);
    });
}

bool I_GenSpectralMath::Derivative(Array spectrum, Array wavelength, int16_t order, int16_t type,
                                   Array result)
{
    const size_t n = pixels();
    const double* y = finiteInput(spectrum, n);
    const double* x = finiteInput(wavelength, n);
    // At least one result element is taken because out[0] is always set at the end, even for zero
    // pixels.
    double* out = result.take(std::max<size_t>(n, 1));
    if (y == nullptr || x == nullptr || out == nullptr)
        return false;
    // Worked on copies, so the result array may be one of the inputs and a failure writes
    // nothing.
    std::vector<double> values(out, out + n);
    // Any type other than kNumeric evaluates the spline's derivative of the given order at the
    // input wavelengths themselves.
    if (type != kNumeric) {
        const bool fitted = runNumerics([&] {
            numerics::DSPLEZ(static_cast<int32_t>(n), x, y, kCubicSplineInterpolant, order,
                             static_cast<int32_t>(n), x, values.data());
        });
        if (!fitted)
            return false;
    } else if (n > 1) {
        std::vector<double> work(y, y + n);
        const std::vector<double> abscissae(x, x + n);
        // Example, order 1: spectrum [0, 1, 4, 9] over wavelengths [0, 1, 2, 3] gives backward
        // differences 1, 3 and 5 at indices 1 to 3. With order 0 or below no pass runs, and values
        // keep result's earlier contents.
        for (int pass = 0; pass < order; ++pass) {
            for (size_t i = 1; i < n; ++i)
                values[i] = (work[i] - work[i - 1]) / (abscissae[i] - abscissae[i - 1]);
            // Work element 0 keeps spectrum[0] through every pass.
            std::copy(values.begin() + 1, values.end(), work.begin() + 1);
        }
    }
    std::copy(values.begin(), values.end(), out);
    // Element 0 has no backward difference and is set to 0 for every type.
    out[0] = 0.0;
    return true;
}
