/*
 * Opens the third customer statement by passing its enumerator to the opener shared with the
 * second; nothing else is decided here.
 */
#include "accounts/forms/cli_cli03nt2.h"

#include "accounts/forms/cli_cli03ne2.h"

namespace korvex::accounts::forms {

korvex::forms::ListingForm* open_cli_cli03nt2(korvex::forms::ListingServices services,
                                              const os::PathMapper* paths) {
    return openStatementForm(Statement::III, std::move(services), paths);
}

}  // namespace korvex::accounts::forms
