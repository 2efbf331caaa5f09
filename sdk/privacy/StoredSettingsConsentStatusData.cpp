/*
 * Keeps consent statuses as integers in the engine's settings. Reading and writing both take the
 * key from ConsentStatusDataUtility, so they meet at the same entry. The static registrations at
 * the end make the class and its interface known by name.
 */
#include "sdk/privacy/StoredSettingsConsentStatusData.h"

#include "engine/storage/Settings.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Privacy::Data {

ConsentStatus ReadStoredConsentStatus(const std::string& key) {
    int value = engine::Settings::GetInt(key, 0);
    // A value written by something else (or damaged) is no decision.
    if (value < 0 || value > 2) return ConsentStatus::Unknown;
    // The range test above must grow with the enumeration, or a new status would be stored but
    // read back as Unknown.
    return static_cast<ConsentStatus>(value);
}

ConsentStatus StoredSettingsConsentStatusData::GetConsentStatus(ConsentType consentType) {
    return ReadStoredConsentStatus(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType));
}

void StoredSettingsConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    // The enumerator's number is what persists, so renumbering ConsentStatus would change the
    // meaning of decisions already stored.
    engine::Settings::SetInt(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                             static_cast<int>(consentStatus));
}

static const Utility::ClassRegistration<StoredSettingsConsentStatusData, IConsentStatusData> storedSettingsStatusClass{
    "Lumenor.Privacy.Data.StoredSettingsConsentStatusData"};
static const Utility::InterfaceRegistration<IConsentStatusData> consentStatusDataInterface{
    "Lumenor.Privacy.Data.IConsentStatusData"};

}  // namespace Lumenor::Privacy::Data
