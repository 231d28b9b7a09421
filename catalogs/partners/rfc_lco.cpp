#include "catalogs/partners/rfc_lco.h"

#include "frame/lookups.h"
#include "sheet/values.h"

#include <memory>

namespace velmora::partners {

const LoadTemplate kRfcLcoTemplate{
    {
        "[A] RFC (*)", "[B] NOMBRE FISCAL (*)", "[C] CODIGO POSTAL", "[D] ESTATUS (*)", "VALORES DE ESTATUS     ",
        "  (T, C, N, A)",
    },
    {"B", "C", "D"}, "A",
    {
        {"B", {"NOMBRE_FISCAL", "Razón social"}},
        {"C", {"DOMICILIO_FISCAL", "C.P.", "CP"}},
        {"D", {"ESTATUS_VERIFICACION"}},
    },
};

namespace {

enum Column : std::size_t { A, B, C, D };

constexpr std::size_t kRfcWidth = 18;            // RFCS_LCO.RFC
constexpr std::size_t kFiscalNameWidth = 300;    // RFCS_LCO.NOMBRE_FISCAL

struct LcoStatements {
    explicit LcoStatements(db::Attachment& c)
        : byRfc(c, "select * from RFCS_LCO where RFC = :c_RFC", "c_RFC", kRfcWidth),
          byName(c, "select * from RFCS_LCO where NOMBRE_FISCAL = :c_NOMBRE_FISCAL", "c_NOMBRE_FISCAL",
                 kFiscalNameWidth),
          insert(c, "INSERT INTO RFCS_LCO (RFC_LCO_ID, RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION) "
                    "VALUES (:RFC_LCO_ID, :RFC, :NOMBRE_FISCAL, :DOMICILIO_FISCAL, :ESTATUS_VERIFICACION);"),
          update(c, "UPDATE RFCS_LCO SET NOMBRE_FISCAL = :NOMBRE_FISCAL, DOMICILIO_FISCAL = :DOMICILIO_FISCAL, "
                    "ESTATUS_VERIFICACION = :ESTATUS_VERIFICACION WHERE (RFC_LCO_ID = :RFC_LCO_ID);") {}
    Lookup byRfc, byName;
    db::Statement insert, update;
};

class LcoRows : public RowWork {
public:
    explicit LcoRows(Tdm& dm) : dm_(dm) {}
    std::vector<std::string> reservedTables() const override { return {"RFCS_LCO"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    const LoadTemplate* captions() const override { return &kRfcLcoTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kRfcLcoTemplate, columns()); }
    // This load's reason ends there, without "OBLIGATORIO".
    const char* missingFieldReason() const override { return "FALTA ALGUN CAMPO"; }

    void begin(db::Transaction& transaction) override {
        tr_ = &transaction;
        q_ = std::make_unique<LcoStatements>(dm_.fdConexion);
    }

    void row(const Row& r, LoadLog& log) override {
        if (sheet::ContarCaracteres(r[A]) > kRfcWidth) return log.ignored(r.number, "RFC CON MAS DE 18 CARACTERES");
        std::int64_t id = q_->byRfc.id(*tr_, r[A], "RFC_LCO_ID");
        // A new RFC under a registered fiscal name refreshes that taxpayer; its RFC stays.
        if (id == 0) id = q_->byName.id(*tr_, r[B], "RFC_LCO_ID");
        if (id == 0) {
            q_->insert.set("RFC_LCO_ID", -1).set("RFC", r[A]);
            bindValues(q_->insert, r).execute(*tr_);
            return log.add("NUEVO_RFC," + r[A]);
        }
        bindValues(q_->update, r).set("RFC_LCO_ID", id).execute(*tr_);
        log.add("ACTUALIZAR_RFC," + r[A]);
    }

    // The list is committed first and the transaction started again; no final box.
    void complete(RunSteps& steps) override {
        tr_->restart();
        steps.addFinished();
        steps.offerLogSave();
        steps.quitSpreadsheet();
        steps.hideProgress();
    }

private:
    static db::Statement& bindValues(db::Statement& s, const Row& r) {
        return s.set("NOMBRE_FISCAL", r[B]).set("DOMICILIO_FISCAL", r[C]).set("ESTATUS_VERIFICACION", r[D]);
    }

    Tdm& dm_;
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<LcoStatements> q_;
};

}  // namespace

RunResult loadRfcLco(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    LcoRows rows(dm);
    return runRowLoader(loaderSettings(Loader::RfcLco), dm, port, log, request, rows);
}

DownloadResult downloadRfcLco(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = {"RFC", "NOMBRE_FISCAL", "DOMICILIO_FISCAL", "ESTATUS_VERIFICACION"};
    d.sql = "select *  from RFCS_LCO order by NOMBRE_FISCAL";
    // The address code as text, as keys are written: 01000 keeps its zero and loads back unchanged.
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{cell(q, "RFC"), cell(q, "NOMBRE_FISCAL"), keyCell(q, "DOMICILIO_FISCAL"),
                                        cell(q, "ESTATUS_VERIFICACION")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::partners
