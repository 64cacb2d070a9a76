#pragma once
// The program-wide values that forms hand each other, by their legacy names:
// the login result (`voy`, `wvende`, `wprog1`..`wprog25`), the title lines
// `rn1`..`rn3`, the data path `camino`, the period `fed` / `feh`, the listing
// title `XX`, the calendar's hand-over `fecha` / `cie_cale`, and whatever a
// form or picker declares (`cld`, `clh`, `codp`, `vuelta1`, ...). Each value keeps the kind it was
// declared with; names are compared without regard to case, as the legacy runtime compared them.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/paginate.h"
#include "platform/report/value.h"

namespace korvex::forms {

class VariableError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class PublicVariables {
  public:
    static constexpr int kRights = 25;

    // Declares the program-wide ones with their start values: no login
    // (`voy` "*", no rights), empty titles, path, period and title.
    PublicVariables();

    // Declares `name` (again) with `initial`: the opener of a picker declares
    // its results with their no-choice value first.
    void declare(std::string_view name, report::Value initial);
    bool has(std::string_view name) const;
    // Throw VariableError for an undeclared name, or a value of another kind
    // than the one declared.
    const report::Value& get(std::string_view name) const;
    void set(std::string_view name, report::Value v);

    std::string text(std::string_view name) const { return get(name).asText(); }
    report::Date date(std::string_view name) const { return get(name).asDate(); }
    void setText(std::string_view name, std::string utf8) {
        set(name, report::Value::text(std::move(utf8)));
    }
    void setDate(std::string_view name, report::Date d) {
        set(name, report::Value::date(std::move(d)));
    }

    // The login result: `voy` is " " when granted, "*" when refused;
    // `wvende` the code as the login dialog hands it; a refusal grants no
    // right, so no later form sees an earlier seller's rights.
    bool loginGranted() const { return text("voy") == " "; }
    std::string wvende() const { return text("wvende"); }
    bool right(int n) const;  // wprogN, 1..25
    void setLogin(bool granted, std::string seller, const std::vector<int>& rights);

    std::string rn1() const { return text("rn1"); }
    std::string rn2() const { return text("rn2"); }
    std::string rn3() const { return text("rn3"); }
    void setTitleLines(std::string a, std::string b, std::string c);
    std::string camino() const { return text("camino"); }
    report::Date fed() const { return date("fed"); }
    report::Date feh() const { return date("feh"); }
    void setPeriod(report::Date from, report::Date to);
    std::string XX() const { return text("XX"); }

    // The variables named, for a report; throws VariableError for one that
    // is not declared.
    report::Variables forReport(const std::vector<std::string>& names) const;

  private:
    report::Variables values_;
};

// The program's one set.
PublicVariables& publicVariables();

}  // namespace korvex::forms
