#include "catalogs/articles/article_keys.h"
#include "frame/column_match.h"

#include "catalogs/articles/article_creation.h"
#include "frame/lookups.h"
#include "sheet/values.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace velmora::articles {

const LoadTemplate kArticleKeyTemplate{
    {
        "[A] CLAVE ARTICULO\t",
        "[B] ARTICULO (*)\t",
        "[C] NOMBRE_ROL_CLAVE (*)\t",
        "[D] NUEVA CLAVE DEL ARTICULO (*)\t",
        "[E] ES CLAVE DE EMPAQUE (S o N)",
        "[F] CANTIDAD DEL EMPAQUE  (Solo si ES CLAVE DE EMPAQUE = S)",
    },
    {"C", "D"}, "B",
    {
        {"A", kArticleKeyCaptions},
        {"B", kArticleNameCaptions},
        {"C", {"Rol", "Rol de clave"}},
        {"D", {"Nueva clave"}},
    },
};

const std::vector<std::string> kSameArticleItems{
    "Ignorar si el artículo ya cuenta con clave en el mismo rol",
    "Remplazar la clave actual asignada a este Rol.",
    "Agregar como clave adiciónal aún cuando sea del mismo Rol (no aplica en Clave Principal).",
};

namespace {

enum Column { A, B, C, D, E, F };

constexpr std::size_t kRoleNameWidth = 50;  // ROLES_CLAVES_ARTICULOS.NOMBRE

// The statements of one run, all on fdArtTrans.
struct KeyQueries {
    explicit KeyQueries(db::Attachment& c)
        : role(c,
               "select * from roles_claves_articulos r "
               "where r.nombre = :c_nombre",
               "c_nombre", kRoleNameWidth),
          insertRole(c, "INSERT INTO ROLES_CLAVES_ARTICULOS (ROL_CLAVE_ART_ID, NOMBRE, ES_CLAVE_EMPAQUE, ES_GTIN) "
                        "VALUES (:ROL_CLAVE_ART_ID, :NOMBRE, :ES_CLAVE_EMPAQUE, :ES_GTIN)"),
          markRole(c, "UPDATE ROLES_CLAVES_ARTICULOS SET ES_CLAVE_EMPAQUE = :ES_CLAVE_EMPAQUE "
                      "WHERE ROL_CLAVE_ART_ID = :ROL_CLAVE_ART_ID"),
          article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE",
                  "SELECT * FROM claves_articulos "
                  "where CLAVE_ARTICULO = :CLAVE_ARTICULO"),
          key(c,
              "SELECT * FROM claves_articulos "
              "where CLAVE_ARTICULO = :CLAVE_ARTICULO",
              "CLAVE_ARTICULO", kArticleKeyWidth),
          keyInRole(c,
                    "SELECT * FROM claves_articulos "
                    "where ROL_CLAVE_ART_ID = :ROL_CLAVE_ART_ID "
                    "and ARTICULO_ID = :ARTICULO_ID "),
          updateKey(c, "UPDATE CLAVES_ARTICULOS SET CLAVE_ARTICULO = :CLAVE_ARTICULO, "
                       "CONTENIDO_EMPAQUE = :CONTENIDO_EMPAQUE WHERE CLAVE_ARTICULO_ID = :CLAVE_ARTICULO_ID"),
          insertKey(c, "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, ARTICULO_ID, CLAVE_ARTICULO, "
                       "ROL_CLAVE_ART_ID, CONTENIDO_EMPAQUE) VALUES (:CLAVE_ARTICULO_ID, :ARTICULO_ID, "
                       ":CLAVE_ARTICULO, :ROL_CLAVE_ART_ID, :CONTENIDO_EMPAQUE)") {}

    Lookup role;
    db::Statement insertRole, markRole;
    ArticleFinder article;
    Lookup key;
    db::Statement keyInRole, updateKey, insertKey;
};

class ArticleKeyRows : public RowWork {
public:
    ArticleKeyRows(Tdm& dm, const ArticleKeyOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override { return {"CLAVES_ARTICULOS", "ROLES_CLAVES_ARTICULOS"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D", "E", "F"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kArticleKeyTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kArticleKeyTemplate, columns());
    }

    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<KeyQueries>(dm_.fdConexion);
        q_->article.readAllOnce();
    }

    void row(const Row& r, LoadLog& log) override {
        // Only an E of exactly "S" marks a packaging role; an empty E means "N".
        const bool packaging = r[E] == "S";
        // Empty, or not a number: 1. Stored for every key, packaging role or not.
        const double content = sheet::ParseFloat(r[F], sheet::Regional::current()).value_or(1);

        const std::optional<std::int64_t> role = resolveRole(r, packaging, log);
        if (!role) return;
        if (sheet::ContarCaracteres(r[D]) > kArticleKeyWidth) return reject(r, log, "LA CLAVE NUEVA EXCEDE 20 CARACTERES");
        const std::int64_t article = q_->article.find(*transaction_, r[B], r[A]);
        if (article == 0) return reject(r, log, "EL ARTICULO NO EXISTE");
        std::string key = r[D];
        if (!freeKey(r, article, key, log)) return;
        storeKey(r, *role, article, key, content, log);
    }

private:
    // "IGNORADO ‹tab› B ‹tab› LINEA: n ‹tab› reason"
    static void reject(const Row& r, LoadLog& log, const std::string& reason) { log.ignored(r[B], r.number, reason); }

    static std::string line(const char* kind, const Row& r, const std::string& text) {
        return std::string(kind) + "\t" + r[B] + "\tLINEA: " + std::to_string(r.number) + "\t" + text;
    }

    // The role named in C: the one the previous row resolved as it is, else looked up
    // (created when missing and the box asks for it) and re-marked as packaging or not
    // by E. Nothing when the row is rejected; the remembered role then stays.
    std::optional<std::int64_t> resolveRole(const Row& r, bool packaging, LoadLog& log) {
        if (remembered_ && r[C] == remembered_->name) return remembered_->id;
        if (sheet::ContarCaracteres(r[C]) > kRoleNameWidth) {
            reject(r, log, "ROL DE LA CLAVE EXCEDE 50 CARACTERES");
            return std::nullopt;
        }
        std::int64_t id = storedRole(r[C]);
        if (id == 0) {
            if (!options_.createRole) {
                reject(r, log, "ROL DE LA CLAVE NO EXISTE");
                return std::nullopt;
            }
            id = dm_.nextCatalogId(*transaction_);
            q_->insertRole.set("ROL_CLAVE_ART_ID", id)
                .set("NOMBRE", r[C])
                .set("ES_CLAVE_EMPAQUE", packaging ? 1 : 0)
                .set("ES_GTIN", "N")
                .execute(*transaction_);
            roleIds_[r[C]] = id;
            packagingRoles_[id] = packaging;
            log.add("NUEVO_ROL_CLAVE\t" + r[C]);
        } else if (packagingRoles_[id] != packaging) {
            q_->markRole.set("ES_CLAVE_EMPAQUE", packaging ? 1 : 0).set("ROL_CLAVE_ART_ID", id).execute(*transaction_);
            packagingRoles_[id] = packaging;
        }
        remembered_ = RememberedRole{r[C], id};
        return id;
    }

    // The id of the role stored under that name, or 0. Each name is asked of the database
    // once per run; the roles' packaging marks are then kept here as this run sets them.
    std::int64_t storedRole(const std::string& name) {
        auto known = roleIds_.find(name);
        if (known != roleIds_.end()) return known->second;
        std::int64_t id = 0;
        if (q_->role.find(*transaction_, name)) {
            id = q_->role.query().asInt64("ROL_CLAVE_ART_ID");
            packagingRoles_.try_emplace(id, q_->role.query().asInt64("ES_CLAVE_EMPAQUE") != 0);
            q_->role.close();
        }
        roleIds_[name] = id;
        return id;
    }

    // Settles a key no article holds: with the suffix box, an "X" is added while another
    // article holds it. False when the row ends here (its line logged).
    bool freeKey(const Row& r, std::int64_t article, std::string& key, LoadLog& log) {
        for (;;) {
            const std::optional<std::int64_t> found = keys_.find(dm_.fdConexion, *transaction_, key);
            if (!found) return true;
            const std::int64_t owner = *found;
            if (!options_.suffixX) {
                reject(r, log, "LA CLAVE YA EXISTE.");
                return false;
            }
            if (owner == article) {
                log.add(line("SIN MODIFICAR", r, "LA CLAVE YA PERTENECE AL ARTICULO."));
                return false;
            }
            key += "X";
            log.add(line("MODIFICADO", r, "SE AGREGO SUFIJO X A LA CLAVE."));
            if (sheet::ContarCaracteres(key) > kArticleKeyWidth) {
                reject(r, log, "LA CLAVE NUEVA EXCEDE 20 CARACTERES, AL AGREGAR EL SUFIJO");
                return false;
            }
        }
    }

    // CLAVE_ARTICULO_ID of the first key the article has in the role.
    std::optional<std::int64_t> keyInRole(std::int64_t role, std::int64_t article) {
        if (!mayHaveKeyInRole(role, article)) return std::nullopt;
        q_->keyInRole.set("ROL_CLAVE_ART_ID", role).set("ARTICULO_ID", article);
        std::optional<std::int64_t> id;
        if (q_->keyInRole.openFirst(*transaction_)) id = q_->keyInRole.asInt64("CLAVE_ARTICULO_ID");
        q_->keyInRole.close();
        return id;
    }

    // Only a key the article may have in the role is read from the database.
    bool mayHaveKeyInRole(std::int64_t role, std::int64_t article) {
        return keyed_.mayHold(dm_.fdConexion, *transaction_, role, article);
    }

    void storeKey(const Row& r, std::int64_t role, std::int64_t article, const std::string& key, double content,
                  LoadLog& log) {
        switch (options_.sameArticle) {
        case SameRoleKey::Ignore:
            if (keyInRole(role, article)) return reject(r, log, "EL ARTICULO YA CONTIENE UNA CLAVE EN ESTE ROL.");
            return insertKey(role, article, key, content);
        case SameRoleKey::Replace:
            if (std::optional<std::int64_t> current = keyInRole(role, article)) {
                q_->updateKey.set("CLAVE_ARTICULO", key)
                    .set("CONTENIDO_EMPAQUE", content)
                    .set("CLAVE_ARTICULO_ID", *current)
                    .execute(*transaction_);
                keys_.forget();
                q_->article.forgetKeys();
                return log.add(line("ACTUALIZADO", r, "CLAVE_ACTUALIZADA\t" + key));
            }
            return insertKey(role, article, key, content);
        case SameRoleKey::Add:
            if (role == kPrincipalKeyRole && keyInRole(role, article))
                return reject(r, log, "EL ARTICULO YA CONTIENE CLAVE PRINCIPAL");
            return insertKey(role, article, key, content);
        }
    }

    // An inserted key writes no log line.
    void insertKey(std::int64_t role, std::int64_t article, const std::string& key, double content) {
        q_->insertKey.set("CLAVE_ARTICULO_ID", dm_.nextCatalogId(*transaction_))
            .set("ARTICULO_ID", article)
            .set("CLAVE_ARTICULO", key)
            .set("ROL_CLAVE_ART_ID", role)
            .set("CONTENIDO_EMPAQUE", content)
            .queue(*transaction_);
        keys_.add(key, article);
        q_->article.addKey(key, article);
        keyed_.add(role, article);
    }

    struct RememberedRole {
        std::string name;
        std::int64_t id;
    };

    Tdm& dm_;
    const ArticleKeyOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    std::unique_ptr<KeyQueries> q_;
    // Every article key with its article, and the roles articles have keys in: read once.
    StoredTexts keys_{"SELECT CLAVE_ARTICULO, ARTICULO_ID FROM CLAVES_ARTICULOS", kArticleKeyWidth};
    StoredPairs keyed_{"SELECT ROL_CLAVE_ART_ID, ARTICULO_ID FROM CLAVES_ARTICULOS"};
    std::optional<RememberedRole> remembered_;
    std::map<std::string, std::int64_t> roleIds_;  // by the name as written; 0: no such role
    std::map<std::int64_t, bool> packagingRoles_;  // ES_CLAVE_EMPAQUE as this run sees it
};

// The download's role columns, and each article's first key in each role.
struct RoleColumns {
    std::vector<std::int64_t> ids;
};

}  // namespace

RunResult loadArticleKeys(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                          const ArticleKeyOptions& options) {
    ArticleKeyRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::ArticleKeys), dm, port, log, request, rows);
}

DownloadResult downloadArticleKeys(Tdm& dm, UserPort& port) {
    auto roles = std::make_shared<RoleColumns>();
    Download d;
    d.headers = {"Articulo"};
    d.begin = [&dm, roles](db::Transaction& fdOtroTrans, std::vector<std::string>& headers) {
        db::Statement fdOtroQry(dm.fdConexion,
                                "SELECT NOMBRE,ROL_CLAVE_ART_ID FROM ROLES_CLAVES_ARTICULOS ORDER BY NOMBRE");
        fdOtroQry.open(fdOtroTrans);
        while (fdOtroQry.fetch()) {
            headers.push_back(fdOtroQry.asString("NOMBRE"));
            roles->ids.push_back(fdOtroQry.asInt64("ROL_CLAVE_ART_ID"));
        }
    };
    // Each article with its first key in every role, in one query: a lookup per article
    // and role would be a round trip each over a network.
    d.query = [roles] {
        std::string sql = "SELECT A.NOMBRE";
        for (std::size_t i = 0; i < roles->ids.size(); ++i)
            sql += ", (SELECT FIRST 1 K.CLAVE_ARTICULO FROM CLAVES_ARTICULOS K WHERE K.ARTICULO_ID = A.ARTICULO_ID "
                   "AND K.ROL_CLAVE_ART_ID = :ROL" + std::to_string(i) + ") AS CLAVE" + std::to_string(i);
        return sql + " FROM ARTICULOS A ORDER BY A.NOMBRE";
    };
    d.bind = [roles](db::Statement& query) {
        for (std::size_t i = 0; i < roles->ids.size(); ++i) query.set("ROL" + std::to_string(i), roles->ids[i]);
    };
    // The article's name, then per role "'" + its first key in that role ("'" alone when
    // it has none): the apostrophe keeps a key such as 00123 as text.
    d.rowTexts = [roles](const db::Statement& article) {
        std::vector<std::string> texts;
        texts.reserve(roles->ids.size() + 1);
        texts.push_back(cell(article, "NOMBRE"));
        for (std::size_t i = 0; i < roles->ids.size(); ++i) texts.push_back(keyCell(article, "CLAVE" + std::to_string(i)));
        return texts;
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
