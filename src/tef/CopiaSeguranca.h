#pragma once

#include <string>
#include <vector>

class TPdvTEFArquivo;

// The backup copies of approved responses: "Pdv_" + gateway name + "_NNN.tef" in the backup
// folder, NNN from 001 to 999. A copy is the only record of an approval that survives the
// program, so a copy is never replaced and an unreadable one is set aside, never deleted.
namespace tef {

inline constexpr int kMaximoCopiasSeguranca = 999;

// Backup copies hold receipt text: only this program reads them.
inline constexpr unsigned kModoCopia = 0600;

// The backup copy of a response, and the record of an approval to undo.
inline constexpr const char* kSufixoCopia = ".tef";
inline constexpr const char* kSufixoDesfazer = ".desfazer";

// "Pdv_" + nomeGP + "_" + three digits + sufixo.
std::string NomeCopiaSeguranca(const std::string& nomeGP, int numero,
                               const std::string& sufixo = kSufixoCopia);

// The full paths of the regular files of this program's user (not links) in `pasta` whose names
// begin with "Pdv_" + nomeGP + "_" and end with `sufixo`, sorted by name. Other entries with such
// a name (a link, a folder, a file of another user) go to `recusados` when given: they are no
// backup copy of ours. An unreadable or missing folder lists nothing.
std::vector<std::string> ListaCopiasSeguranca(const std::string& pasta, const std::string& nomeGP,
                                              const std::string& sufixo = kSufixoCopia,
                                              std::vector<std::string>* recusados = nullptr);

// Removes from `pasta` the temporary files this program's writes leave when a process is killed
// midway (".nova-copia.<pid>.<n>", "." + name + ".<pid>.<n>.<r>") of processes that no longer
// run; returns the names removed.
std::vector<std::string> RemoveTemporariosOrfaos(const std::string& pasta);

// The first name from 001 up that is free in `pasta`; empty when all are taken.
std::string PrimeiraCopiaLivre(const std::string& pasta, const std::string& nomeGP,
                               const std::string& sufixo = kSufixoCopia);

// Writes `conteudo` (flushed to disk) under the name `nome` only when nothing stands there:
// false when the name was taken meanwhile. Throws EPdvTEFArquivo when it cannot be written.
bool GravaSemSubstituir(const TPdvTEFArquivo& conteudo, const std::string& nome);

// Renames `arquivo` aside, to its name + ".invalido" (or ".invalido.2", ... when that is taken)
// in `pasta` when one is given and the file can be moved there, otherwise in its own folder, so
// that no listing of copies or exchange files meets it again. Returns the new name; throws
// EPdvTEFArquivo when it cannot be renamed.
std::string IsolaArquivo(const std::string& arquivo, const std::string& pasta = {});

}  // namespace tef
