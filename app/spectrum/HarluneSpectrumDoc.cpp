/*
 * Implements the spectrum document. Its constructor puts the spectra and the raw scan buffers in
 * one calloc'd block that a custom deleter frees, reads the colour temperature and the
 * second-order preference, and counts the document as open with the frame. The destructor hands
 * the buffers back through the view's hook, writes both preferences back and takes the document
 * out of the count. Each file operation builds a DataFileContext from the frame's preferences, the
 * window that answers questions, the local-time source and, while questions are held, the list
 * that collects failures, and passes it to the app::spectrum functions. Experiment reads and
 * writes are left to the view.
 */
#include "app/spectrum/HarluneSpectrumDoc.h"

#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumView.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace {

// The same section name the view uses for its acquisition values, so both write into one section
// of the store.
constexpr const char* kDocAcquisitionSection = "DefaultAcquisitionParameters";
constexpr const char* kDocPreferencesSection = "Preferences";
// Used both when the store has no ColorTemperature and when the stored value is not finite.
constexpr double kDefaultColorTemperature = 3100.0;

} // namespace

// calloc makes the arrays as implicit-lifetime objects whose every value is zero, as value
// initialisation would; they need no destructor.
CHarluneSpectrumDoc::ZeroedArrays* CHarluneSpectrumDoc::allocateZeroedArrays()
{
    // If a member of ZeroedArrays ever gains a constructor or destructor, compilation stops here,
    // because free would skip that destructor and calloc would skip that constructor.
    static_assert(std::is_aggregate_v<ZeroedArrays> &&
                  std::is_trivially_destructible_v<ZeroedArrays> &&
                  std::is_trivially_copyable_v<ZeroedArrays>);
    void* block = std::calloc(1, sizeof(ZeroedArrays));
    // A failed allocation throws as new would, so the member initialiser fails and no document is
    // made.
    if (!block)
        throw std::bad_alloc();
    return static_cast<ZeroedArrays*>(block);
}

// The deleter of m_arrays pairs with calloc; no destructor runs, which the static_assert above
// permits.
void CHarluneSpectrumDoc::FreeZeroedArrays::operator()(ZeroedArrays* arrays) const
{
    std::free(arrays);
}

// m_spectra and m_rawScanBuffers bind to parts of the block that m_arrays owns. They work only
// because m_arrays is declared before them in the class, so it is initialised first.
CHarluneSpectrumDoc::CHarluneSpectrumDoc(SpectrumDocFrame& frame, SpectrumDocWindow& window)
    : m_frame(frame), m_window(window), m_arrays(allocateZeroedArrays()),
      m_spectra(m_arrays->spectra), m_rawScanBuffers(m_arrays->rawScanBuffers)
{
    CINIFileSupport store(nullptr, 1);
    m_colorTemperature = store.GetDoubleDefault(kDocAcquisitionSection, "ColorTemperature",
                                                kDefaultColorTemperature);
    // A stored value that is not a number would poison every irradiance curve.
    if (!std::isfinite(m_colorTemperature))
        m_colorTemperature = kDefaultColorTemperature;
    // Kept as an unsigned value; readers treat any non-zero value as "assume second order".
    m_assumeSecondOrder = store.GetUIntDefault(kDocPreferencesSection, "IrradAssumeSecondOrder", 0);
    // Counted once here and uncounted once in the destructor, so the count stays balanced for each
    // document.
    m_frame.addOpenSpectrumDocuments(1);
}

CHarluneSpectrumDoc::~CHarluneSpectrumDoc()
{
    // Moved out first: the view clears the hook while it runs.
    const std::function<void()> takeBack = std::move(m_buffersReturn);
    // A moved-from std::function is left in an unspecified state, so it is nulled explicitly: the
    // setBuffersReturn(nullptr) that the hook makes while it runs then finds nothing to destroy.
    m_buffersReturn = nullptr;
    if (takeBack)
        takeBack();
    {
        CINIFileSupport store(nullptr, 1);
        store.WriteDouble(kDocAcquisitionSection, "ColorTemperature", m_colorTemperature);
        store.WriteUInt(kDocPreferencesSection, "IrradAssumeSecondOrder", m_assumeSecondOrder);
    }
    // The count always drops. The next scan is started here only when other documents remain and
    // no hook ran, because the hook (the view's OnDestroy) already ends with StartNextScan. For
    // example, with two windows open and this view already gone, the count goes from 2 to 1 and
    // this call keeps the other window scanning.
    if (m_frame.addOpenSpectrumDocuments(-1) > 0 && !takeBack)
        m_frame.StartNextScan();
}

int CHarluneSpectrumDoc::OnNewDocument()
{
    m_frame.StartNextScan();
    // 1 tells the framework that creating the new document succeeded.
    return 1;
}

void CHarluneSpectrumDoc::setLocalTimeSource(std::function<std::tm()> localTime)
{
    m_localTime = std::move(localTime);
}

app::spectrum::DataFileContext CHarluneSpectrumDoc::fileContext()
{
    // Built afresh for each file call, so a change of answering window or of the hold state
    // applies to the next call. A null failure list means failures are shown rather than
    // collected.
    return app::spectrum::DataFileContext{m_frame.preferences(), &questionWindow(), m_localTime,
                                          m_questionsHeld ? &m_heldFailures : nullptr};
}

void CHarluneSpectrumDoc::reportWriteFailure(const std::string& path, int error)
{
    app::spectrum::DataFileContext context = fileContext();
    app::spectrum::reportWriteFailure(context, path, error);
}

int CHarluneSpectrumDoc::ConfirmOverwrite(const std::string& path)
{
    app::spectrum::DataFileContext context = fileContext();
    return app::spectrum::confirmOverwrite(context, path) ? 1 : 0;
}

int CHarluneSpectrumDoc::ConfirmOverwrite(const std::vector<std::string>& paths)
{
    app::spectrum::DataFileContext context = fileContext();
    return app::spectrum::confirmOverwrite(context, paths) ? 1 : 0;
}

int CHarluneSpectrumDoc::WriteDataFile(const std::string& path, const SpectrumFileHeader& header,
                                       int format, const double* wavelengths, const double* values,
                                       bool addSpcExtension)
{
    app::spectrum::DataFileContext context = fileContext();
    return app::spectrum::writeDataFile(context, path, header, format, wavelengths, values,
                                        addSpcExtension);
}

int CHarluneSpectrumDoc::ReadDataFile(const std::string& path, SpectrumFileHeader& header,
                                      std::span<double, kSpectrumPoints> wavelengths,
                                      std::span<double, kSpectrumPoints> values)
{
    app::spectrum::DataFileContext context = fileContext();
    return app::spectrum::readDataFile(context, path, header, wavelengths, values);
}

int CHarluneSpectrumDoc::WriteEvenlySpacedSpcFile(const std::string& path, double firstX,
                                                  double lastX, int numberOfPoints,
                                                  const double* values, int xUnit, int yUnit,
                                                  const std::string& comment)
{
    app::spectrum::DataFileContext context = fileContext();
    return app::spectrum::writeEvenlySpacedSpcFile(context, path, firstX, lastX, numberOfPoints,
                                                   values, xUnit, yUnit, comment);
}

int CHarluneSpectrumDoc::WriteExperiment(const std::string& fileName, CHarluneSpectrumView& view,
                                         int* error, std::string* failedFile)
{
    return view.writeExperiment(fileName, error, failedFile);
}

int CHarluneSpectrumDoc::ReadExperiment(const std::string& fileName, CHarluneSpectrumView& view)
{
    return view.readExperiment(fileName);
}
