#pragma once
// The revenue event of a paid MAX impression.
#include <string>

namespace sky {

// Sends "ad_impression" with ad_platform "AppLovin", ad_source, ad_unit_name, ad_format,
// value and currency "USD", in that order, while Constant::firebaseInitialized is true;
// dropped otherwise. Not sanitised and not echoed. Safe from the mediation client's thread.
void LogAdImpression(const std::string& adSource, const std::string& adUnitName, const std::string& adFormat,
                     double revenue);

}  // namespace sky
