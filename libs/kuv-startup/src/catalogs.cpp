#include <kuv/ambient/appearance.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/startup/startup.hpp>

namespace kuv::startup {

void install_app_catalogs(std::string_view default_locale, localization::CatalogTable table) {
    localization::install_app_catalogs(default_locale, table);
    // The direction follows the locale chosen here; later locale changes
    // leave it as it is.
    set_rtl(is_rtl_locale(localization::locale_signal().get_untracked()));
}

} // namespace kuv::startup
