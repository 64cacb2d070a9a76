#pragma once
// The class `zip`: the settings of one unpacking or packing and its run,
// over platform/archive. What it tells the operator goes through `tell`, so
// that the class needs no widgets.
#include <functional>
#include <optional>
#include <string>

#include "platform/archive/archive.h"
#include "platform/os/paths.h"

namespace korvex::shell {

struct ZipMessage {
    enum class Icon { None, Warning, Stop, Error };
    std::string title;
    std::string text;  // UTF-8
    Icon icon = Icon::None;
    int closeAfterMs = 0;  // 0: stays until a button is pressed
};

class zip {
  public:
    explicit zip(const os::PathMapper& mapper) : mapper_(mapper) {}

    // Paths are Windows-style ("\BASE\DD2024.zip"), mapped when used.
    std::string ArchivoZip;
    std::string DirectorioDestino;  // empty: the program's start folder
    std::string ArchivosExtraer;    // empty: "*.*"
    int RestaurarEstructura = 1;
    int Freshen = 1;              // accepted and changes nothing: every matching entry is unpacked
    int Sobrescribir = 11;        // 10 asks, 11 replaces, 12 keeps; others brought into 10..12
    std::string ArchivosIncluir;  // "|" between entries
    std::string ArchivosExcluir;
    bool Subdirectorios = true;
    bool EntrarDirectorio = false;
    bool EntrarDirectorioVacio = false;
    int Compresion = 2;  // 0 none .. 3 best; others 2
    int GuardarEstructura = 1;
    int MultiVolumenes = 0;
    std::string Comentario;
    int IncluirArchivosOcultos = 0;
    int IncluirArchivosSoloLectura = 0;
    int IncluirArchivosDelSistema = 0;
    // The archive password. Nothing of the dialog binds it: unpacking
    // passes it empty, and an encrypted entry is refused.
    std::string password;

    std::function<void(const ZipMessage&)> tell;
    // For Sobrescribir 10: whether to replace an existing file.
    std::function<bool(const std::string& windowsPath)> askOverwrite;

    // Unpacks ArchivoZip into DirectorioDestino; the number of files
    // written, 0 when it refuses to start (told). What was refused is in
    // lastExtract(); an archive that cannot be read at all in problem().
    int descomprimir();
    // Packs ArchivosIncluir less ArchivosExcluir into ArchivoZip; the number
    // of files packed, 0 when it refuses to start or fails (told).
    int comprimir();
    // Adds `file` to ArchivosIncluir ("+") or ArchivosExcluir ("-"), both
    // trimmed and upper-cased; a name already in ArchivosIncluir, or another
    // option, is told and adds nothing.
    void agregar(std::string file, std::string option);

    const archive::ExtractResult& lastExtract() const { return last_; }
    const std::string& problem() const { return problem_; }

  private:
    void say(ZipMessage m) const {
        if (tell)
            tell(m);
    }
    std::filesystem::path local(const std::string& windowsOrLocal) const;

    const os::PathMapper& mapper_;
    archive::ExtractResult last_;
    std::string problem_;
};

}  // namespace korvex::shell
