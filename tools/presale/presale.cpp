/*
 * Turns a PresaleSpec into the records of one pending sale and can then leave a trigger file for
 * the engine. writePresale validates the request, looks up customer and products and works out
 * totals and payments in memory, and then writes the header, the lines, the account, insurer and
 * card rows that apply, and the buyer rows. The sale's type and number tie these records together.
 * Writer hides whether they go through the table engine or are appended raw, and Owed shares the
 * total among the payers in order. The functions at the end build ready specs from the fixture's
 * codes.
 */
#include "tools/presale/presale.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include "accounts/core/shift.h"
#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/voucher.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/table/record.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "platform/table/value.h"
#include "stock/core/tables.h"
#include "tools/presale/fixture.h"
#include "tools/presale/raw_append.h"

namespace korvex::presale {

namespace tables = korvex::invoicing::tables;
using table::Record;
using table::Table;

namespace {

// Amounts start from a zero with two decimals, the scale of the money values added to them.
const Decimal kZero(0, 2);
const Decimal kHundred(100, 0);

Decimal cents(const Decimal& d) {
    return d.rescaled(2);
}

std::filesystem::path fileOf(const Site& site, std::string_view name) {
    return site.folder().file(name);
}

// The defaults also stand for a product that is not in stock: a nameless, untaxed medicine with no
// price.
struct Product {
    std::string name, presentation;
    bool perfumery = false;
    bool taxed = false;
    Decimal price = kZero;
};

// Seeks by the seven-character key under the STO1 order. A missing code gives nullopt rather than
// an error, because a line may bring its own price.
std::optional<Product> findProduct(Table& stock, std::string_view code) {
    stock.setOrder("STO1");
    if (!stock.seek(table::keyText(code, 7), table::SeekRule::Exact))
        return std::nullopt;
    Product p;
    p.name = stock.getString("NOMBRE");
    p.presentation = stock.getString("PRESENTA");
    p.perfumery = stock.getString("SECCION") == "P";
    p.taxed = stock.getDecimal("GRAVADO").toInt64() == 1;
    p.price = stock.getDecimal("PRECIO");
    return p;
}

struct Customer {
    std::string name, cuit;
    bool currentAccount = false;
    int vatClass = 4;
};

// Seeks by the four-character key under the CLI1 order and returns nullopt for an unknown code,
// which writePresale turns into an error.
std::optional<Customer> findCustomer(Table& cliente, std::string_view code) {
    cliente.setOrder("CLI1");
    if (!cliente.seek(table::keyText(code, 4), table::SeekRule::Exact))
        return std::nullopt;
    Customer c;
    c.name = cliente.getString("CLINOM");
    const std::string eme = cliente.getString("CLIEME");
    // A blank counts as a current account just like S; other values, N among them, mean cash.
    c.currentAccount = eme == "S" || eme == " ";
    c.vatClass = static_cast<int>(cliente.getDecimal("CLIIVA").toInt64());
    // The eleven digits of "nn-nn.nnn.nnn-n".
    for (char ch : cliente.getString("CLICUIT"))
        if (ch >= '0' && ch <= '9')
            c.cuit += ch;
    return c;
}

// Amounts still to be paid, medicines and perfumery apart (the buckets keep
// them apart); each payer takes from the medicines first.
struct Owed {
    Decimal medicines = kZero, perfumery = kZero;
    // Takes an amount off what is owed and returns how much came from medicines and how much from
    // perfumery. With 1210.00 and 1900.00 owed, taking 2000.00 returns 1210.00 and 790.00 and
    // leaves 0.00 and 1110.00. An amount above the total throws before either balance is changed.
    std::pair<Decimal, Decimal> take(const Decimal& amount) {
        Decimal m = amount < medicines ? amount : medicines;
        Decimal p = amount - m;
        if (p > perfumery)
            throw std::invalid_argument("the payments exceed the sale's total");
        medicines -= m;
        perfumery -= p;
        return {m, p};
    }
};

// Writes the records of one table: through the engine (every index kept
// current) or at the end of the file as an outside writer does.
class Writer {
  public:
    // With index upkeep the table is opened and lends its own layout; without it the table is
    // never opened and the layout is built from the definition. Either way blank() can be used
    // straight after construction.
    Writer(const Site& site, const table::TableDef& def, bool maintainIndexes)
        : path_(fileOf(site, def.name)), maintain_(maintainIndexes) {
        if (maintain_) {
            table_.emplace(Table::open(path_, def));
            table_->setLockWait(table::LockWait::bounded(100, std::chrono::milliseconds(20)));
            layout_ = table_->layout();
        } else {
            layout_ = table::Layout::fromSchema(def.fields);
        }
    }
    Record blank() const { return Record(layout_); }
    // With index upkeep the record is appended at once; otherwise its bytes wait in pending_ until
    // finish().
    void add(const Record& r) {
        if (maintain_)
            table_->append(r);
        else
            pending_.emplace_back(r.bytes());
    }
    // Must be called after the last add(): there is no destructor to write the queue, so raw
    // records would be lost without it. Clearing the queue keeps a second call from writing them
    // twice.
    void finish() {
        if (!maintain_ && !pending_.empty())
            appendRaw(path_, pending_);
        pending_.clear();
    }

  private:
    std::filesystem::path path_;
    bool maintain_;
    std::optional<Table> table_;
    std::shared_ptr<const table::Layout> layout_;
    std::vector<std::string> pending_;
};

}  // namespace

// Writes one pre-sale and returns its identity. Totals and payments are settled before the first
// record goes out, so an unknown customer, a line without a price or payments above the total
// leave the tables unchanged. The trigger comes last, so that the engine is not called to a sale
// whose records are still being written.
invoicing::Presale writePresale(const Site& site, const PresaleSpec& wanted,
                                const WriteOptions& options) {
    if (wanted.number < 1 || wanted.number > invoicing::kMaxNumber)
        throw std::invalid_argument("a pre-sale number has 1 to 8 digits");
    if (wanted.lines.empty() || wanted.lines.size() > invoicing::kMaxLine)
        throw std::invalid_argument("a pre-sale has 1 to 99 lines");
    if (wanted.insurers.size() > 2)
        throw std::invalid_argument("a pre-sale has at most an insurer and a co-insurer");
    // The clock is read once, so a defaulted date and time belong to the same moment, even around
    // midnight.
    const os::DateTime now = os::clock().now();
    const std::string date = wanted.date.empty() ? now.yyyymmdd() : wanted.date;
    const std::string time = wanted.time.empty() ? now.hhmmss() : wanted.time;
    if (!table::isValidDate(date))
        throw std::invalid_argument("not a date: " + date);
    const invoicing::VoucherId id{std::string(invoicing::kTypePending),
                                  invoicing::presalePoint(wanted.pointDigit), wanted.number};

    const accounts::Shift shift = accounts::leoturnos(fileOf(site, "TURNOS"));

    std::optional<Customer> customer;
    // A blank code means a sale without a customer; a code that is given has to exist.
    if (!table::trim(wanted.customer).empty()) {
        Table cliente = Table::open(fileOf(site, "CLIENTE"), accounts::tables::cliente());
        customer = findCustomer(cliente, wanted.customer);
        if (!customer)
            throw std::invalid_argument("no customer " + wanted.customer);
    }

    // ---- the lines and what they add up to
    Table stock = Table::open(fileOf(site, "STOCK"), stock::tables::stock());
    // Opened this early because blank() supplies the line records. They are kept in a vector and
    // written after the header.
    Writer movim(site, tables::movim(), options.maintainIndexes);
    std::vector<Record> lines;
    Owed owed;
    Decimal exempt = kZero, taxedNet = kZero, vat = kZero, discount = kZero;
    int next = 1;
    for (const Line& l : wanted.lines) {
        std::optional<Product> p = findProduct(stock, l.product);
        // A product that is not found falls back to the defaults, so the line must carry a price
        // of its own or the zero check below throws.
        Product prod = p ? *p : Product{};
        // A zero price on the line means the stock price.
        const Decimal price = cents(l.price.isZero() ? prod.price : l.price);
        if (price.isZero())
            throw std::invalid_argument("no price for product " + l.product);
        const Decimal amount = cents(price * Decimal::fromInt(l.quantity));
        // The pharmacy's own discount comes off before VAT and payments: 10 % on 1500.00 takes
        // 150.00 and leaves 1350.00 to be paid.
        const Decimal lineDiscount = Decimal::divide(amount * l.pharmacyPercent, kHundred, 2);
        const Decimal paid = amount - lineDiscount;
        Decimal lineVat = kZero;
        if (prod.taxed) {
            // The price includes VAT at 21 %, so the net is paid × 100 / 121 and VAT is the
            // remainder, which makes the two add up to the paid amount whatever the rounding.
            // 1210.00 gives 1000.00 and 210.00; 950.00 gives 785.12 and 164.88.
            const Decimal net = Decimal::divide(paid * kHundred, Decimal(121, 0), 2);
            lineVat = paid - net;
            taxedNet += net;
            vat += lineVat;
        } else {
            exempt += paid;
        }
        discount += lineDiscount;
        (prod.perfumery ? owed.perfumery : owed.medicines) += paid;

        Record r = movim.blank();
        // A positive line number is used as given and counting goes on from it: lines asking for
        // 0, 5 and 0 become 1, 5 and 6.
        const int number = l.lineNumber > 0 ? l.lineNumber : next;
        next = number + 1;
        r.setString("MOVTIP", id.type);
        r.setString("MOVPTEM", id.point);
        r.setInt("MOVNRO", id.number);
        r.setInt("MOVREN", number);
        r.setDate("MOVFEC", date);
        r.setString("MOVHOR", time);
        r.setString("MOVART", table::keyText(l.product, 7));
        r.setString("MOVNOM", prod.name);
        r.setString("MOVPRE", prod.presentation);
        // The quantity goes into MOVCAN for whole packs or MOVFRA for loose units, with zero in
        // the other; MOVEST marks the loose case with F.
        r.setInt("MOVCAN", l.loose ? 0 : l.quantity);
        r.setInt("MOVFRA", l.loose ? l.quantity : 0);
        r.setString("MOVEST", l.loose ? "F" : " ");
        r.setDecimal("MOVPUN", price);
        r.setDecimal("MOVIVA", lineVat);
        // The insurer figures are only recorded on the line. What insurers pay comes from
        // wanted.insurers below, so a caller has to keep the two in step.
        r.setDecimal("MOVEQU", l.insurerPercent);
        r.setDecimal("MOVDTO", l.insurerDiscount);
        r.setDecimal("MOVDRFCIA", l.pharmacyPercent);
        r.setString("MOVVEND", l.seller);
        r.setString("MOVCLI", wanted.customer);
        // The reference fields point back at this same pre-sale.
        r.setString("MOVTIPREF", id.type);
        r.setString("MOVPTEMREF", id.point);
        r.setInt("MOVNROREF", id.number);
        r.setInt("MOVACTSTO", 0);
        lines.push_back(r);
    }

    // ---- who pays what: insurers, then the card, then the account or cash
    Decimal insurerTotal = kZero;
    for (const InsurerShare& s : wanted.insurers)
        insurerTotal += cents(s.insurerAmount);
    // The split is not needed here, since DIACAJ05 holds one insurer total; the call matters
    // because it lowers what the card and the buyer still owe.
    owed.take(insurerTotal);
    std::pair<Decimal, Decimal> card{kZero, kZero};
    if (wanted.card)
        card = owed.take(cents(wanted.card->amount));
    // Asking for everything still owed returns the two balances as they stand and empties both.
    const std::pair<Decimal, Decimal> rest = owed.take(owed.medicines + owed.perfumery);
    const bool onAccount = customer && customer->currentAccount;

    // ---- the header
    Writer diario(site, tables::diario(), options.maintainIndexes);
    Record h = diario.blank();
    h.setDate("DIAFEC", date);
    h.setString("DIAHORA", time);
    h.setString("DIATIP", id.type);
    h.setString("DIAPTEM", id.point);
    h.setInt("DIANRO", id.number);
    // A customer on file comes before a typed name, and the fixed text serves when there is
    // neither. File and typed names are cut to 20 characters.
    const std::string buyer = customer            ? customer->name.substr(0, 20)
                              : wanted.typedBuyer ? wanted.typedBuyer->first.substr(0, 20)
                                                  : std::string("CONSUMIDOR FINAL");
    h.setString("DIANOM", buyer);
    h.setString("DIACUI", customer ? customer->cuit : std::string());
    h.setDecimal("DIATEXE", exempt);
    h.setDecimal("DIATGRA", taxedNet);
    h.setDecimal("DIATIVA1", vat);
    h.setDecimal("DIATIVA2", kZero);
    h.setDecimal("DIATDTO", discount);
    h.setDecimal("DIAREC", kZero);
    // What the buyer owes goes to buckets 03 and 04 on account, or 01 and 02 in cash, medicines
    // first in each pair. The pair not used is set to zero below. The onAccount() sale at fixture
    // prices, with no pharmacy discount, puts 3610.00 in DIACAJ03 and 950.00 in DIACAJ04.
    h.setDecimal(onAccount ? "DIACAJ03" : "DIACAJ01", rest.first);
    h.setDecimal(onAccount ? "DIACAJ04" : "DIACAJ02", rest.second);
    h.setDecimal(onAccount ? "DIACAJ01" : "DIACAJ03", kZero);
    h.setDecimal(onAccount ? "DIACAJ02" : "DIACAJ04", kZero);
    h.setDecimal("DIACAJ05", insurerTotal);
    h.setDecimal("DIACAJ06", card.first);
    h.setDecimal("DIACAJ07", card.second);
    accounts::stampHeader(h, shift);
    h.setString("DIATEST", " ");
    h.setString("DIAFAC", std::string(1, wanted.diafac));
    // Written as text; a sale without a customer gets class 4, the same default Customer has.
    h.setString("DIATIVA", std::to_string(customer ? customer->vatClass : 4));
    h.setString("DIATIPDTO", std::string(1, wanted.diatipdto));
    diario.add(h);
    diario.finish();

    for (const Record& r : lines)
        movim.add(r);
    movim.finish();

    // The account row carries only what insurers and card have left over. It is written even if
    // that is zero, as the customer's account setting alone decides.
    if (onAccount) {
        Writer ctacli(site, tables::ctacli(), options.maintainIndexes);
        const Decimal owedOnAccount = rest.first + rest.second;
        Record r = ctacli.blank();
        r.setString("CTACLI", wanted.customer);
        r.setString("CTATIP", id.type);
        r.setString("CTAPTEM", id.point);
        r.setInt("CTANRO", id.number);
        r.setString("CTATIPREF", id.type);
        r.setString("CTAPTEMREF", id.point);
        r.setInt("CTANROREF", id.number);
        r.setDate("CTAFECOP", date);
        r.setDate("CTAFECVTO", date);
        r.setDecimal("CTAIMPTOT", owedOnAccount);
        r.setDecimal("CTADEBE", owedOnAccount);
        r.setDecimal("CTAHABE", kZero);
        r.setDecimal("CTASAL", owedOnAccount);
        r.setString("CTAPART", "D");
        r.setString("CTAEST", " ");
        // The first six characters are year and month: 20240315 gives 202403.
        r.setString("CTAMES", date.substr(0, 6));
        ctacli.add(r);
        ctacli.finish();
    }

    if (!wanted.insurers.empty()) {
        Writer vtamut(site, tables::vtamut(), options.maintainIndexes);
        // One row per share, in the order given. The amounts are stored as the caller supplied
        // them and are not checked against each other or the lines.
        for (const InsurerShare& s : wanted.insurers) {
            Record r = vtamut.blank();
            r.setString("VMTIPO", id.type);
            r.setString("VMPTEM", id.point);
            r.setInt("VMNRO", id.number);
            r.setString("VMMUT", s.insurer);
            r.setString("VMTCOB", s.plan);
            r.setDecimal("VMTOT", s.total);
            r.setDecimal("VMTOS", s.insurerAmount);
            r.setDecimal("VMAFI", s.affiliateAmount);
            r.setString("VMNOM", s.affiliate);
            r.setString("VMCAR", s.cardNumber);
            r.setString("VMNROAUT", s.authorisation);
            r.setDate("VMFEC", date);
            r.setInt("VMNROREC", s.prescription);
            r.setString("VMEST", " ");
            vtamut.add(r);
        }
        vtamut.finish();
    }

    if (wanted.card) {
        Writer ventar(site, tables::ventar(), options.maintainIndexes);
        Record r = ventar.blank();
        r.setString("VTCTIP", id.type);
        r.setString("VTCPTEM", id.point);
        r.setInt("VTCNRO", id.number);
        r.setDate("VTCFEC", date);
        r.setString("VTCTAR", wanted.card->card);
        // The two parts add up to the card amount again, as take() only divides it.
        r.setDecimal("VTCTOT", card.first + card.second);
        r.setString("VTCEST", " ");
        ventar.add(r);
        ventar.finish();
    }

    {
        Writer tmpdia(site, tables::tmpdia(), options.maintainIndexes);
        Record r = tmpdia.blank();
        r.setDate("FECHAD", date);
        r.setString("HORAD", time);
        r.setString("TIPO", id.type);
        r.setString("PUNTO", id.point);
        r.setInt("NUMERO", id.number);
        r.setString("RAZONS", buyer);
        // The list row shows one seller, that of the first line; front() is valid because an empty
        // sale was rejected at the start.
        r.setString("VENDEDOR", wanted.lines.front().seller);
        tmpdia.add(r);
        tmpdia.finish();
    }

    if (wanted.typedBuyer) {
        // The engine seeks the typed buyer under point "0000", whatever the
        // pre-sale point: that is where the counter program puts it.
        Writer diadatos(site, tables::diadatos(), options.maintainIndexes);
        Record r = diadatos.blank();
        r.setString("D_DIATIP", id.type);
        r.setString("D_DIAPTEM", invoicing::kNoPrinterPoint);
        r.setInt("D_DIANRO", id.number);
        // The full typed name is kept here, while the header holds at most 20 characters of it.
        // The row is written even if a customer on file supplied the header's name.
        r.setString("D_DIANOM", wanted.typedBuyer->first);
        r.setString("D_DIADOM", wanted.typedBuyer->second);
        diadatos.add(r);
        diadatos.finish();
    }

    if (options.writeTrigger)
        writeTrigger(site.mapper, options.triggerFolder, id.number);
    // The customer code is returned at the four-character key width, not as the caller typed it.
    return invoicing::Presale{date, id, table::keyText(wanted.customer, 4)};
}

// Leaves the pre-sale number, followed by CR LF, in FISCA001.FIS. The text is written to a
// temporary file and renamed, so a reader sees either no new file or a complete one.
void writeTrigger(const os::PathMapper& mapper, std::string_view folder, std::int64_t number) {
    // The file name is joined directly to the folder, which therefore has to end in a separator.
    const std::filesystem::path file = mapper.map(std::string(folder) + "FISCA001.FIS");
    std::filesystem::create_directories(file.parent_path());
    // The suffix is added to the full name, giving FISCA001.FIS.tmp in the same folder, so the
    // rename does not cross file systems.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    // On disk before the rename: after a power cut the engine must not find
    // an empty trigger under the real name.
    if (std::string err; !os::writeFileSynced(tmp, std::to_string(number) + "\r\n", &err)) {
        // Clean-up errors are ignored so that the write error is the one reported.
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error(err);
    }
    std::error_code ec;
    // An earlier trigger under the real name is replaced by the rename.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error(tmp.string() + ": not renamed to " + file.filename().string() +
                                 ": " + ec.message());
    }
    // The rename reaches the disk with the folder; a file system that cannot
    // flush a folder still has the file written.
    os::syncFolder(file.parent_path());
}

// ---- the shapes, over the fixture site's products, customers, insurers, cards

namespace {
Line line(const char* product, int quantity, bool loose = false) {
    Line l;
    l.product = product;
    l.quantity = quantity;
    l.loose = loose;
    return l;
}
}  // namespace

// One medicine and one perfumery line from different sellers. At fixture prices, with no discount,
// 3000.00 falls to medicines and 950.00 to perfumery.
PresaleSpec walkIn(std::int64_t number, int pointDigit) {
    PresaleSpec s;
    s.number = number;
    s.pointDigit = pointDigit;
    s.lines = {line(products::kDrug, 2), line(products::kPerfume, 1)};
    s.lines[1].seller = "02";
    return s;
}

// The customer has CLIEME S, so the whole amount goes on account. The lines mix taxed and exempt
// medicine with taxed perfumery, which fills both VAT totals and both balances.
PresaleSpec onAccount(std::int64_t number, int pointDigit) {
    PresaleSpec s;
    s.number = number;
    s.pointDigit = pointDigit;
    s.customer = customers::kRegistered;
    s.lines = {line(products::kTaxedDrug, 1), line(products::kDrug2, 3),
               line(products::kPerfume, 1)};
    return s;
}

PresaleSpec insured(std::int64_t number, int pointDigit, bool coInsurer) {
    PresaleSpec s;
    s.number = number;
    s.pointDigit = pointDigit;
    s.customer = customers::kFinalConsumer;
    // Two packs at 1500.00: the insurer covers 40 % (1200.00), the co-insurer
    // 10 % (300.00) of what is left to the affiliate.
    Line l = line(products::kDrug, 2);
    // The line holds 40.00 % and 1200.00, the same amount the first share claims; the co-insurer's
    // part appears only in its own share.
    l.insurerPercent = Decimal(4000, 2);
    l.insurerDiscount = Decimal(120000, 2);
    s.lines = {l, line(products::kDrug2, 1)};
    InsurerShare first{kInsurer,
                       "00A",
                       Decimal(300000, 2),
                       Decimal(120000, 2),
                       Decimal(180000, 2),
                       "PEREZ JUAN",
                       "123456789",
                       "AUT-1",
                       5551};
    s.insurers.push_back(first);
    if (coInsurer) {
        // The second share starts from the 1800.00 the first one left and brings the affiliate
        // down to 1500.00. Together the insurers take 1500.00 of the 3800.00 sale, and the other
        // 2300.00 is cash, as this customer has CLIEME N.
        InsurerShare second{kCoInsurer,
                            "00B",
                            Decimal(180000, 2),
                            Decimal(30000, 2),
                            Decimal(150000, 2),
                            "PEREZ JUAN",
                            "99-111",
                            "AUT-2",
                            5551};
        s.insurers.push_back(second);
    }
    return s;
}

PresaleSpec cardSale(std::int64_t number, int pointDigit) {
    PresaleSpec s;
    s.number = number;
    s.pointDigit = pointDigit;
    s.lines = {line(products::kTaxedDrug, 1), line(products::kPerfume, 2, true)};
    // The card pays 2000.00 of 3110.00: all 1210.00 of medicines and 790.00 of perfumery. The
    // other 1110.00 stays with the buyer, so this sale covers a card payment split across both
    // kinds of goods.
    s.card = CardPayment{kCard, Decimal(200000, 2)};
    s.typedBuyer = std::make_pair(std::string("GOMEZ ANA"), std::string("SAN MARTIN 123"));
    return s;
}

}  // namespace korvex::presale
