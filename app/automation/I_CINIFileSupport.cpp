/*
 * Exposes a settings store to scripts as an automation class. Typed reads and writes by section
 * and entry go to a CINIFileSupport built from the current file name and registry flag. Changing
 * the flag, or the file name to another name, discards that store and builds a new one. makeStore
 * passes only those two values, so a registry root set on the previous store is not handed to the
 * new one here. Each writer's status goes through reportUnwritten.
 */
#include "app/automation/I_CINIFileSupport.h"

#include "app/automation/ViewSelection.h"
#include "app/spectrum/SpectrumDataFile.h"
#include "platform/automation/ClassInfo.h"
#include "platform/automation/DispatchBinder.h"
#include "platform/automation/FailureReports.h"

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;

I_CINIFileSupport::I_CINIFileSupport()
    : AutomationObject(platform::automation::findClassByName("I_CINIFileSupport"))
{
    // The first store is built at once, so every member can dereference m_store without a check.
    makeStore();
}

I_CINIFileSupport::~I_CINIFileSupport() = default;

void I_CINIFileSupport::makeStore()
{
    // The old store is destroyed before the new one is constructed, so the two never exist
    // together.
    m_store.reset();
    m_store = std::make_unique<CINIFileSupport>(m_fileName.c_str(), m_useRegistry ? 1 : 0);
}

void I_CINIFileSupport::reportUnwritten(long status, const std::string& section,
                                        const std::string& entry)
{
    // The store's writers answer as the call below them does: 0 is success in registry mode,
    // nonzero in INI mode.
    if (m_useRegistry ? status == 0 : status != 0)
        return;
    // Registry mode names no place. INI mode names the file, or says there is none when the
    // store's path is empty.
    const std::string what = "The entry " + entry + " of section " + section + " was not written";
    const std::string& path = m_store->iniPath();
    if (m_useRegistry)
        platform::automation::FailureReports::add(what + " to the registry.");
    else if (path.empty())
        platform::automation::FailureReports::add(what + ": the object has no INI file.");
    else
        platform::automation::FailureReports::add(what + " to " + path + ".\n" +
                                                  app::spectrum::fileWriteFailure(path, 0));
}

const DispatchTable& I_CINIFileSupport::table()
{
    // Built once, on first use. The order of the binder calls is the order of the members in the
    // table. get and put give the three argument names every reader and writer shares.
    static const DispatchTable t = [] {
        using C = I_CINIFileSupport;
        const std::initializer_list<const char*> get = {"section", "entry", "defvalue"};
        const std::initializer_list<const char*> put = {"section", "entry", "value"};
        DispatchBinder<C> b;
        // GetShort and WriteColor stand after WriteString, not beside their kin, because the table
        // keeps the binder's order.
        b.property("RegistryBaseKey", &C::GetRegistryBaseKey, &C::SetRegistryBaseKey)
            .property("UseRegistry", &C::GetUseRegistry, &C::SetUseRegistry)
            .property("INIFileName", &C::GetINIFileName, &C::SetINIFileName)
            .method("GetLong", &C::GetLong, get)
            .method("GetFloat", &C::GetFloat, get)
            .method("GetDouble", &C::GetDouble, get)
            .method("GetString", &C::GetString, get)
            .method("GetColor", &C::GetColor, get)
            .method("WriteShort", &C::WriteShort, put)
            .method("WriteLong", &C::WriteLong, put)
            .method("WriteFloat", &C::WriteFloat, put)
            .method("WriteFloatExponential", &C::WriteFloatExponential, put)
            .method("WriteDouble", &C::WriteDouble, put)
            .method("WriteDoubleExponential", &C::WriteDoubleExponential, put)
            .method("WriteString", &C::WriteString, put)
            .method("GetShort", &C::GetShort, get)
            .method("WriteColor", &C::WriteColor, put);
        return b.table();
    }();
    return t;
}

std::string I_CINIFileSupport::GetRegistryBaseKey()
{
    return m_store->GetRegistryRoot();
}

void I_CINIFileSupport::SetRegistryBaseKey(const std::string& key)
{
    // The root is set only on the current store; a later makeStore builds a store without being
    // given it.
    m_store->SetRegistryRoot(key.c_str());
}

bool I_CINIFileSupport::GetUseRegistry()
{
    return m_useRegistry;
}

void I_CINIFileSupport::SetUseRegistry(bool useRegistry)
{
    // Setting the same flag again keeps the current store.
    if (useRegistry == m_useRegistry)
        return;
    m_useRegistry = useRegistry;
    makeStore();
}

std::string I_CINIFileSupport::GetINIFileName()
{
    return m_fileName;
}

void I_CINIFileSupport::SetINIFileName(const std::string& name)
{
    // An empty name would leave an INI-mode store without a file; a name longer than the field
    // is refused rather than cut to another file's name.
    if (name.empty() || name.size() > kMaxFileName || equalsIgnoringCase(name, m_fileName))
        return;
    // Reached only for a non-empty name within kMaxFileName that differs from the current one by
    // more than case. A refused name leaves the name and store unchanged, with no report.
    m_fileName = name;
    makeStore();
}

int32_t I_CINIFileSupport::GetLong(const std::string& section, const std::string& entry,
                                   int32_t defvalue)
{
    // The store's long reading is narrowed to the script's 32-bit Long.
    return static_cast<int32_t>(m_store->GetLongDefault(section.c_str(), entry.c_str(), defvalue));
}

float I_CINIFileSupport::GetFloat(const std::string& section, const std::string& entry,
                                  float defvalue)
{
    return m_store->GetFloatDefault(section.c_str(), entry.c_str(), defvalue);
}

double I_CINIFileSupport::GetDouble(const std::string& section, const std::string& entry,
                                    double defvalue)
{
    return m_store->GetDoubleDefault(section.c_str(), entry.c_str(), defvalue);
}

std::string I_CINIFileSupport::GetString(const std::string& section, const std::string& entry,
                                         const std::string& defvalue)
{
    return m_store->GetStringDefault(section.c_str(), entry.c_str(), defvalue.c_str());
}

int32_t I_CINIFileSupport::GetColor(const std::string& section, const std::string& entry,
                                    int32_t defvalue)
{
    // Colours travel as the script's signed Long but are read and written unsigned. The casts keep
    // the bits, so -1 and 0xFFFFFFFF are the same colour.
    return static_cast<int32_t>(
        m_store->GetUIntDefault(section.c_str(), entry.c_str(), static_cast<uint32_t>(defvalue)));
}

void I_CINIFileSupport::WriteShort(const std::string& section, const std::string& entry,
                                   int16_t value)
{
    // Writers return nothing to the script, so a failed write shows only as a failure report.
    reportUnwritten(m_store->WriteShort(section.c_str(), entry.c_str(), value), section, entry);
}

void I_CINIFileSupport::WriteLong(const std::string& section, const std::string& entry,
                                  int32_t value)
{
    reportUnwritten(m_store->WriteLong(section.c_str(), entry.c_str(), value), section, entry);
}

void I_CINIFileSupport::WriteFloat(const std::string& section, const std::string& entry,
                                   float value)
{
    reportUnwritten(m_store->WriteFloat(section.c_str(), entry.c_str(), value), section, entry);
}

void I_CINIFileSupport::WriteFloatExponential(const std::string& section, const std::string& entry,
                                              float value)
{
    reportUnwritten(m_store->WriteFloatExp(section.c_str(), entry.c_str(), value), section, entry);
}

void I_CINIFileSupport::WriteDouble(const std::string& section, const std::string& entry,
                                    double value)
{
    reportUnwritten(m_store->WriteDouble(section.c_str(), entry.c_str(), value), section, entry);
}

void I_CINIFileSupport::WriteDoubleExponential(const std::string& section, const std::string& entry,
                                               double value)
{
    reportUnwritten(m_store->WriteDoubleExp(section.c_str(), entry.c_str(), value), section, entry);
}

void I_CINIFileSupport::WriteString(const std::string& section, const std::string& entry,
                                    const std::string& value)
{
    reportUnwritten(m_store->WriteString(section.c_str(), entry.c_str(), value.c_str()), section,
                    entry);
}

int16_t I_CINIFileSupport::GetShort(const std::string& section, const std::string& entry,
                                    int16_t defvalue)
{
    return m_store->GetShortDefault(section.c_str(), entry.c_str(), defvalue);
}

void I_CINIFileSupport::WriteColor(const std::string& section, const std::string& entry,
                                   int32_t value)
{
    reportUnwritten(
        m_store->WriteUInt(section.c_str(), entry.c_str(), static_cast<uint32_t>(value)), section,
        entry);
}

platform::automation::DispatchPtr NewINIFileSupportDispatch()
{
    // Hands a newly created object to the caller as a DispatchPtr.
    return platform::automation::DispatchPtr::adopt(I_CINIFileSupport::create());
}
