/*
 * Turns the engine's English errors into Spanish text for the operator. An exception is first
 * sorted by its type; a table error then goes by its code to one function per kind, which searches
 * the message for known phrases and takes the file name from its front. The link to the engine is
 * therefore the wording: a message reworded there falls through to the general sentence of its
 * kind. Nothing here keeps state between calls.
 */
#include "platform/table/operator_text.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/os/case_fold.h"

namespace korvex::table {

namespace {

// One system error and its Spanish text. The table of these is searched by number in systemReason
// and by the system's English text in reasonIn.
struct Reason {
    int err;
    const char* spanish;
};

// The reasons a site meets: a folder without rights, a full disk, a
// network drive gone.
constexpr std::array<Reason, 16> kReasons{{
    {EACCES, "PERMISO DENEGADO"},
    {EPERM, "OPERACION NO PERMITIDA"},
    {EROFS, "EL DISCO ES DE SOLO LECTURA"},
    {ENOENT, "NO EXISTE EL ARCHIVO O LA CARPETA"},
    {ENOTDIR, "UNA PARTE DE LA RUTA NO ES UNA CARPETA"},
    {EISDIR, "ES UNA CARPETA"},
    {EEXIST, "YA EXISTE"},
    {ENOSPC, "NO QUEDA ESPACIO EN EL DISCO"},
    {EDQUOT, "SE AGOTO LA CUOTA DE DISCO"},
    {EIO, "ERROR DE LECTURA O ESCRITURA EN EL DISCO"},
    {EBUSY, "EL ARCHIVO ESTA EN USO"},
    {EMFILE, "DEMASIADOS ARCHIVOS ABIERTOS"},
    {ENFILE, "DEMASIADOS ARCHIVOS ABIERTOS EN EL SISTEMA"},
    {ENOLCK, "NO SE PUDO BLOQUEAR EL ARCHIVO"},
    {ESTALE, "SE PERDIO LA CONEXION CON LA UNIDAD DE RED"},
    {ENAMETOOLONG, "EL NOMBRE DEL ARCHIVO ES DEMASIADO LARGO"},
}};

// These share one answer in ioText and operatorText: no permission to write, without the detailed
// reason.
bool isPermission(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// The engine's descriptions of a damaged table, index or memo file.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kDamage{{
    {"the file is shorter than its record count says",
     "EL ARCHIVO ES MAS CORTO DE LO QUE INDICA SU CANTIDAD DE REGISTROS"},
    {"header length is damaged", "LA LONGITUD DEL ENCABEZADO ESTA DAÑADA"},
    {"too short for a table header", "EL ARCHIVO ES DEMASIADO CORTO PARA UNA TABLA"},
    {"not a table", "EL ARCHIVO NO ES UNA TABLA"},
    {"field list has no end mark", "LA LISTA DE CAMPOS NO TIENE MARCA DE FIN"},
    {"a field has a damaged name", "UN CAMPO TIENE EL NOMBRE DAÑADO"},
    {"too many fields", "TIENE DEMASIADOS CAMPOS"},
    {"no fields", "NO TIENE CAMPOS"},
    {"record length does not match the fields",
     "LA LONGITUD DEL REGISTRO NO COINCIDE CON LOS CAMPOS"},
    {"dBase memo files (.dbt) are not read", "SU ARCHIVO DE MEMOS NO ES DE UN FORMATO LEGIBLE"},
    {"the file is cut short", "EL ARCHIVO ESTA CORTADO"},
    {"is cut short", "UN REGISTRO ESTA CORTADO"},
    {"damaged record", "UN REGISTRO ESTA DAÑADO"},
    {"no memo file", "FALTA SU ARCHIVO DE MEMOS"},
    {"appears twice", "UN CAMPO APARECE DOS VECES"},
    {"file is empty", "EL ARCHIVO ESTA VACIO"},
    {"memo", "SU ARCHIVO DE MEMOS ESTA DAÑADO"},
}};

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// The file a message is about: the text before its first ": ", when that
// names a file or folder.
std::string subjectOf(const std::string& message) {
    // Without a ": " the subject is empty, and the sentences built from it fall back to general
    // words such as "LA TABLA".
    std::size_t colon = message.find(": ");
    std::string s = colon == std::string::npos ? std::string() : message.substr(0, colon);
    // Index messages put words before the path; "cannot open index /x/a.idx: ..." yields
    // "/x/a.idx".
    for (std::string_view prefix :
         {"cannot open index ", "cannot read index ", "cannot lock index ", "cannot write index ",
          "cannot create index "})
        if (s.rfind(prefix, 0) == 0)
            return s.substr(prefix.size());
    return s;
}

// A guess from the characters alone, with no look at the disk: text before a colon counts as a
// file when it has a slash, a backslash or a dot.
bool looksLikeFile(const std::string& s) {
    return !s.empty() && (contains(s, "/") || contains(s, "\\") || contains(s, "."));
}

// DIARIO for ".../dbf/diario.dbf".
std::string tableName(const std::string& file) {
    std::string base = file;
    // Both separators count, so paths written in either style lose their folders.
    std::size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    // Cuts at the first dot, so "diario.old.dbf" also gives DIARIO. A dot in first place is kept,
    // since cutting there would leave no name.
    std::size_t dot = base.find('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    return os::upperAscii(base);
}

// "LA TABLA DIARIO (/x/diario.dbf)", or "LA TABLA" when the message names
// no file.
std::string theTable(const std::string& file) {
    if (!looksLikeFile(file))
        return "LA TABLA";
    return "LA TABLA " + tableName(file) + " (" + file + ")";
}

// The errno whose English reason ends `message`, or 0.
int reasonIn(const std::string& message) {
    // Compares the end of the message with what strerror gives for each listed error; a system
    // error outside the table yields 0, as does a message without a reason.
    for (const Reason& r : kReasons) {
        std::string_view english = std::strerror(r.err);
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // message shorter than the reason.
        if (message.size() >= english.size() &&
            message.compare(message.size() - english.size(), english.size(), english) == 0)
            return r.err;
    }
    return 0;
}

// The index wording is separate because "INDICE" is masculine and "TABLA" feminine: DAÑADO against
// DAÑADA.
std::string damaged(const std::string& message, const std::string& file, bool index) {
    std::string head = index ? (looksLikeFile(file)
                                    ? "EL INDICE " + tableName(file) + " (" + file + ") ESTA DAÑADO"
                                    : std::string("UN INDICE ESTA DAÑADO"))
                             : theTable(file) + " ESTA DAÑADA";
    // The first phrase found wins, so order in the list matters: "the file is cut short" stands
    // before "is cut short", which it contains, and the bare "memo" stands last so that the more
    // exact memo phrases are met first.
    for (const auto& [english, spanish] : kDamage)
        if (contains(message, english))
            return head + ": " + std::string(spanish);
    return head;
}

std::string ioText(const std::string& message, const std::string& file) {
    const std::string where = looksLikeFile(file) ? file : std::string("LOS DATOS");
    const int err = reasonIn(message);
    // Also catches messages that speak of "read-only" without ending in a system reason.
    if (isPermission(err) || contains(message, "read-only"))
        return "SIN PERMISO PARA ESCRIBIR " + where;
    // A full disk under "/x/diario.dbf" gives "ERROR AL ACCEDER A /x/diario.dbf: NO QUEDA ESPACIO
    // EN EL DISCO".
    if (err != 0)
        return "ERROR AL ACCEDER A " + where + ": " + systemReason(err);
    return "ERROR AL ACCEDER A " + where;
}

// "value 12345.67 does not fit field PRECIO (N 7,2)" and
// "12345.67 does not fit in 7 characters".
std::string doesNotFit(const std::string& message, const std::string& file) {
    // Tried before the shorter " does not fit in " form because only this one names a field. The
    // first example becomes "EL VALOR 12345.67 NO CABE EN EL CAMPO PRECIO (N 7,2)", with the
    // field's type carried over unchanged.
    std::size_t at = message.find(" does not fit field ");
    if (at != std::string::npos) {
        std::string value = message.substr(0, at);
        if (value.rfind("value ", 0) == 0)
            value.erase(0, 6);
        return "EL VALOR " + value + " NO CABE EN EL CAMPO " +
               message.substr(at + std::string_view(" does not fit field ").size());
    }
    at = message.find(" does not fit in ");
    if (at != std::string::npos) {
        std::string rest = message.substr(at + std::string_view(" does not fit in ").size());
        // Keeps the number and drops the English word behind it: "7 characters" leaves "7".
        // Without a space, substr takes the whole rest.
        std::size_t space = rest.find(' ');
        return "EL VALOR " + message.substr(0, at) + " NO CABE EN " + rest.substr(0, space) +
               " CARACTERES";
    }
    if (contains(message, ": full"))
        return theTable(file) + " ESTA LLENA";
    if (contains(message, "not finite") || contains(message, "too large"))
        return "EL NUMERO ES DEMASIADO GRANDE";
    // Reached by messages that fit no pattern, such as the memo file's "memo too long".
    return "UN VALOR NO CABE EN SU CAMPO";
}

std::string notFound(const std::string& message, const std::string& file) {
    // Here the table's name stands before the phrase and not before a colon, so it is cut from the
    // message itself instead of using `file`.
    std::size_t none = message.find(" is in none of the");
    if (none != std::string::npos)
        return "NO SE ENCUENTRA LA TABLA " + tableName(message.substr(0, none)) +
               " EN NINGUNA DE LAS CARPETAS DEL PROGRAMA";
    if (contains(message, "no such folder"))
        return "NO SE ENCUENTRA LA CARPETA " + file;
    if (contains(message, "no current record"))
        return "NO HAY UN REGISTRO ELEGIDO EN " + theTable(file);
    std::size_t rec = message.find("no record ");
    // 10 is the length of "no record ", as 9 is that of "no field " below. "/x/diario.dbf: no
    // record 12" gives "NO EXISTE EL REGISTRO 12 EN LA TABLA DIARIO (/x/diario.dbf)".
    if (rec != std::string::npos)
        return "NO EXISTE EL REGISTRO " + message.substr(rec + 10) + " EN " + theTable(file);
    std::size_t field = message.find("no field ");
    if (field != std::string::npos)
        return "NO EXISTE EL CAMPO " + message.substr(field + 9);
    // Only after the record and field phrases, since those messages can carry a file name too and
    // would otherwise report the table itself as not found.
    if (looksLikeFile(file))
        return "NO SE ENCUENTRA " + theTable(file);
    return "NO SE ENCUENTRA LO BUSCADO";
}

// Emptying and packing get sentences that tell the operator what to do; other refusals without a
// known phrase name only the table.
std::string invalid(const std::string& message, const std::string& file) {
    if (contains(message, "emptying needs exclusive use"))
        return "PARA VACIAR " + theTable(file) + " HACE FALTA USARLA EN FORMA EXCLUSIVA";
    if (contains(message, "packing needs exclusive use"))
        return "PARA COMPACTAR " + theTable(file) + " HACE FALTA USARLA EN FORMA EXCLUSIVA";
    if (contains(message, "already exists"))
        return "YA EXISTE " + theTable(file);
    if (contains(message, "division by zero"))
        return "DIVISION POR CERO";
    return "OPERACION NO VALIDA SOBRE " + theTable(file);
}

}  // namespace

std::string systemReason(int err) {
    for (const Reason& r : kReasons)
        if (r.err == err)
            return r.spanish;
    // An error outside the table still shows its number, so that it can be looked up.
    return "ERROR DEL SISTEMA " + std::to_string(err);
}

std::string operatorText(ErrorCode code, const std::string& message) {
    const std::string file = subjectOf(message);
    // There is no default case; a code that matches none of these falls to the general sentence at
    // the end.
    switch (code) {
        case ErrorCode::NotFound:
            return notFound(message, file);
        case ErrorCode::Locked:
            return theTable(file) + " ESTA BLOQUEADA POR OTRO PUESTO";
        case ErrorCode::HeldExclusively:
            return theTable(file) + " ESTA EN USO EXCLUSIVO EN OTRO PUESTO";
        case ErrorCode::NotATable:
        case ErrorCode::MemoDamaged:
            return damaged(message, file, false);
        case ErrorCode::IndexDamaged:
            return damaged(message, file, true);
        case ErrorCode::ValueDoesNotFit:
            return doesNotFit(message, file);
        case ErrorCode::IoError:
            return ioText(message, file);
        case ErrorCode::InvalidArgument:
            return invalid(message, file);
    }
    return "ERROR DE LA TABLA";
}

std::string operatorText(const std::exception& error) {
    if (const auto* t = dynamic_cast<const TableError*>(&error))
        return operatorText(t->code(), t->what());
    // Must come before the std::system_error test: filesystem_error derives from it, and the path
    // would be lost there.
    if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        // A filesystem_error may carry no path; general words then take its place.
        const std::string where =
            f->path1().empty() ? std::string("LOS DATOS") : f->path1().string();
        const int err = f->code().value();
        if (isPermission(err))
            return "SIN PERMISO PARA ESCRIBIR " + where;
        return "ERROR AL ACCEDER A " + where + ": " + systemReason(err);
    }
    if (const auto* s = dynamic_cast<const std::system_error*>(&error)) {
        // Only these two categories number their errors as errno does here. A value from another
        // category could match an unrelated reason, so it is left out.
        if (s->code().category() == std::generic_category() ||
            s->code().category() == std::system_category())
            return "ERROR DEL SISTEMA: " + systemReason(s->code().value());
        return "ERROR DEL SISTEMA";
    }
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "NO HAY MEMORIA SUFICIENTE";
    // Any other exception shows its own text, untranslated.
    return error.what();
}

}  // namespace korvex::table
