/*
 * Turns a file error into a German sentence that tells the user why it happened and, where there
 * is advice to give, what to do. The file's role and its wording are settled first, then the cause
 * picks the sentence; a cause without one of its own falls back on the step.
 */
#include "kvconv/FileError.h"

namespace kvconv {

std::string fileErrorHelpText(const FileError& error) {
    using Cause = FileError::Cause;
    using Step = FileError::Step;
    // Without a step there is nothing to explain, so callers have to accept an empty text.
    if (error.step == Step::None)
        return {};
    const bool target = error.isTargets();
    // The file, as the object of "f\xC3\xBCr" and "in" (accusative), and of "aus" (dative).
    std::string file = "\"" + error.path + "\"";
    std::string fromFile = file;
    // A standard stream is named with its article, which changes with the German case, so the
    // dative is kept apart. Only the sentence on reading uses it, hence no dative for the output.
    if (error.isStandardStream) {
        file = target ? "die Standardausgabe" : "die Standardeingabe";
        fromFile = "der Standardeingabe";
    }
    switch (error.cause) {
    case Cause::NoSpace:
        return "Kein Platz mehr f\xC3\xBCr " + file +
               ": der Datentr\xC3\xA4ger ist voll oder das Kontingent ersch\xC3\xB6pft. Platz "
               "schaffen oder ein Ziel auf einem anderen Datentr\xC3\xA4ger w\xC3\xA4hlen.";
    case Cause::NoPermission:
        return target ? "Keine Schreibrechte f\xC3\xBCr " + file +
                            ": ein Ziel in einem eigenen Ordner w\xC3\xA4hlen."
                      : "Keine Leserechte f\xC3\xBCr " + file +
                            ": den Besitzer der Datei um Leserechte bitten oder eine lesbare "
                            "Kopie w\xC3\xA4hlen.";
    case Cause::ReadOnly:
        return "Der Datentr\xC3\xA4ger f\xC3\xBCr " + file +
               " ist schreibgesch\xC3\xBCtzt: ein Ziel auf einem beschreibbaren "
               "Datentr\xC3\xA4ger w\xC3\xA4hlen.";
    // A target need not exist beforehand, so what is missing for it is the folder; for a source it
    // is the file itself.
    case Cause::Vanished:
        return target ? "Den Ordner f\xC3\xBCr " + file +
                            " gibt es nicht (mehr): ein Ziel in einem vorhandenen Ordner "
                            "w\xC3\xA4hlen."
                      : "Die Datei " + file +
                            " gibt es nicht (mehr): wurde sie verschoben, umbenannt oder "
                            "gel\xC3\xB6scht?";
    case Cause::NameTooLong:
        return "Der Name " + file +
               " ist zu lang f\xC3\xBCr das Dateisystem: einen k\xC3\xBCrzeren Namen oder Pfad "
               "w\xC3\xA4hlen.";
    case Cause::ReaderGone:
        return "Das Programm, das " + file +
               " las, hat vor dem Ende des Dokuments aufgeh\xC3\xB6rt zu lesen.";
    case Cause::Unknown:
        break;
    }
    // "Cannot open file ..." and "Cannot create file ..." name the file themselves.
    if (error.step == Step::WriteTarget)
        return "Beim Schreiben in " + file + " meldete das System einen Fehler.";
    if (error.step == Step::ReadSource)
        return "Beim Lesen aus " + fromFile + " meldete das System einen Fehler.";
    return {};
}

} // namespace kvconv
