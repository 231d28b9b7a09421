// The tab "Impuestos de artículos": taxes of the ERP's tax catalogue given to existing
// articles, one article-and-tax pair per row, optionally replacing the article's earlier
// taxes. Per-unit taxes carry the article's tax units. The tab has no download.
//
//     loadArticleTaxes(dm, port, log, {"impuestos.xlsx"}, {.replace = true});  // row 1 is data
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// ListBox7, the template shown beside the path field.
extern const LoadTemplate kArticleTaxTemplate;

inline const char* kReplaceTaxesBox = "Remplazar los impuestos previos del artículo";

struct ArticleTaxOptions {
    // cheRemplazaImptos: an article's taxes stored before the run are deleted once, on
    // its first row; its later rows add theirs.
    bool replace = false;
};

// btnCargaImpuestosClick ("Cargar Impuestos"). The tab has no header box.
RunResult loadArticleTaxes(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                           const ArticleTaxOptions& options);

}  // namespace velmora::articles
