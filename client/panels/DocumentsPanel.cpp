/*
 * Builds the Documents group, binding each check box and radio button to one ScanChoices field
 * with a caption key and optional usable and shown rules. The OCR language button has no single
 * field to bind, so it gets a hand-written binding over languages_ and its popup menu. Control
 * changes reach the choices only through rules run by the host. The language menu emits
 * languagesChosen, which feeds btn_OcrLanguagesSelect. showLanguages rebuilds the menu only when
 * the server's list differs from the one shown, and then checks the entries named in the choices.
 */
#include "client/panels/DocumentsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/settings/ChoiceRules.h"

namespace {

// "Deutsch (deu)" for Tesseract's code of a language.
QString languageName(const QString& code)
{
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::ISO639Part2);
    // A code QLocale cannot map to a language is shown as it stands, without a native name.
    if (language == QLocale::AnyLanguage) return code;
    return QLocale(language).nativeLanguageName() + " (" + code + ")";
}

}  // namespace

DocumentsPanel::DocumentsPanel(QWidget* parent) : ChoicePanel(parent)
{
    using U = ChoiceRules::Usable;
    using C = ScanChoices;
    setObjectName("DocumentsPanel");
    ChoiceBindings& b = bindings_;
    gb_Documents = b.control<QGroupBox>(this, "gb_Documents", {"main.gb_Documents.caption"});
    QGroupBox* g = gb_Documents;
    cb_Multiple = b.check(g, "cb_Multiple", &C::multiple, {"main.cb_Multiple.caption"});
    // Both radios bind the one field oneFile, rb_MultiFile with false and rb_OneFile with true,
    // and both share the fileChoice usability rule.
    rb_MultiFile = b.radio(g, "rb_MultiFile", &C::oneFile, false, {"main.rb_MultiFile.caption"}, &U::fileChoice);
    rb_OneFile = b.radio(g, "rb_OneFile", &C::oneFile, true, {"main.rb_OneFile.caption"}, &U::fileChoice);
    cb_Adf = b.check(g, "cb_Adf", &C::adf, {"main.cb_Adf.caption"}, &U::adf);
    cb_Duplex = b.check(g, "cb_Duplex", &C::duplex, {"main.cb_Duplex.caption"}, &U::duplex);
    cb_SkipBlank = b.check(g, "cb_SkipBlank", &C::skipBlank, {"main.cb_SkipBlank.caption"}, &U::skipBlank);
    // The document steps, when the server offers them.
    cb_Straighten =
        b.check(g, "cb_Straighten", &C::straighten, {"main.cb_Straighten.caption"}, nullptr, &U::straightenShown);
    // cb_Straighten passes no usable rule, only a shown rule, while cb_Searchable has both.
    cb_Searchable = b.check(g, "cb_Searchable", &C::searchable, {"main.cb_Searchable.caption"}, &U::searchable,
                            &U::searchableShown);
    btn_OcrLanguages = named(new QToolButton(g), "btn_OcrLanguages");
    btn_OcrLanguages->setPopupMode(QToolButton::InstantPopup);
    mnu_OcrLanguages = new QMenu(btn_OcrLanguages);
    btn_OcrLanguages->setMenu(mnu_OcrLanguages);
    // The three steps read the applied languages_ into the choices, apply a state through
    // showLanguages, and retranslate the hint and the placeholder text.
    b.add({[this](ScanChoices& c) { c.ocrLanguages = languages_; },
           [this](const ChoiceBindings::State& s) { showLanguages(s); },
           [this] {
               btn_OcrLanguages->setToolTip(qtTrId("main.btn_OcrLanguages.hint"));
               // Only the placeholder is translated; a chosen list shows the code string itself,
               // for example "eng+deu".
               if (languages_.isEmpty()) btn_OcrLanguages->setText(qtTrId("main.IDS_305"));
           }});

    auto* documents = new QGridLayout(g);
    setGroupMargins(documents);
    documents->setHorizontalSpacing(0);
    documents->addWidget(cb_Multiple, 0, 0, 1, 2);
    documents->addWidget(rb_MultiFile, 1, 0, 1, 2);
    documents->addWidget(rb_OneFile, 2, 0, 1, 2);
    documents->addWidget(cb_Adf, 3, 0, 1, 2);
    // Both sides and blank skipping belong to the feeder.
    documents->addWidget(cb_Duplex, 4, 1);
    documents->addWidget(cb_SkipBlank, 5, 1);
    documents->addWidget(cb_Straighten, 6, 0, 1, 2);
    documents->addWidget(cb_Searchable, 7, 0, 1, 2);
    // The language button sits in column 1, indented under cb_Searchable, which it belongs to.
    documents->addWidget(btn_OcrLanguages, 8, 1, Qt::AlignLeft);
    // Column 0 is only a 20-pixel indent for the feeder's and searchable text's sub-options, and
    // row 9 takes the spare height so the rows stay at the top.
    documents->setColumnMinimumWidth(0, 20);
    documents->setColumnStretch(1, 1);
    documents->setRowStretch(9, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(g);
}

void DocumentsPanel::showLanguages(const ChoiceBindings::State& s)
{
    const ScanChoices& c = s.choices;
    // languages_ keeps the applied string, so the read step returns it unchanged until a menu pick
    // has gone through a rule and been applied again.
    languages_ = c.ocrLanguages;
    btn_OcrLanguages->setText(c.ocrLanguages.isEmpty() ? qtTrId("main.IDS_305") : c.ocrLanguages);
    btn_OcrLanguages->setVisible(s.usable.searchableShown);
    btn_OcrLanguages->setEnabled(s.usable.languages);
    // The current entries are compared with the server's list, so the actions and their
    // connections are recreated only when that list really changes; the same list offered twice
    // leaves the menu as it is.
    QStringList shown;
    for (QAction* action : mnu_OcrLanguages->actions()) shown << action->data().toString();
    if (shown != s.offers.languages) {
        mnu_OcrLanguages->clear();
        for (const QString& code : s.offers.languages) {
            QAction* action = mnu_OcrLanguages->addAction(languageName(code));
            action->setObjectName("OcrLanguage_" + code);
            action->setData(code);
            action->setCheckable(true);
            // Each toggle gathers every checked entry in menu order, which is the server's order,
            // and joins them with '+': with a menu of eng, deu, checking deu and then eng gives
            // "eng+deu", and none checked gives an empty string.
            connect(action, &QAction::triggered, this, [this] {
                QStringList codes;
                for (QAction* a : mnu_OcrLanguages->actions())
                    if (a->isChecked()) codes << a->data().toString();
                emit languagesChosen(codes.join('+'));
            });
        }
    }
    // Entries are checked by membership, so empty parts such as in "eng++deu" are ignored, and a
    // stored code the server does not list checks nothing but stays in the text.
    const QStringList chosen = c.ocrLanguages.split('+', Qt::SkipEmptyParts);
    for (QAction* action : mnu_OcrLanguages->actions()) action->setChecked(chosen.contains(action->data().toString()));
}

void DocumentsPanel::connectControls()
{
    // Check boxes and radio buttons run their rule whenever their state
    // changes, by the user or by the program.
    connect(cb_Multiple, &QCheckBox::toggled, this, &DocumentsPanel::cb_MultipleClick);
    connect(cb_Adf, &QCheckBox::toggled, this, &DocumentsPanel::cb_AdfClick);
    // Switching files fires toggled on both radios, so fileChoiceChanged runs twice; as the rules
    // give the same state when run again, the second run changes nothing.
    connect(rb_MultiFile, &QRadioButton::toggled, this, &DocumentsPanel::rb_MultiFileClick);
    connect(rb_OneFile, &QRadioButton::toggled, this, &DocumentsPanel::rb_OneFileClick);
    connect(cb_Searchable, &QCheckBox::toggled, this, &DocumentsPanel::cb_SearchableClick);
    connect(this, &DocumentsPanel::languagesChosen, this, &DocumentsPanel::btn_OcrLanguagesSelect);
}

void DocumentsPanel::cb_MultipleClick()
{
    host_->runRule(ChoiceRules::multipleChanged);
}

void DocumentsPanel::cb_AdfClick()
{
    // adfChanged needs no offers, so the lambda adapts it to the Rule signature and drops them.
    host_->runRule([](ScanChoices c, const ServerOffers&) { return ChoiceRules::adfChanged(c); });
}

void DocumentsPanel::rb_MultiFileClick()
{
    host_->runRule(ChoiceRules::fileChoiceChanged);
}

void DocumentsPanel::rb_OneFileClick()
{
    host_->runRule(ChoiceRules::fileChoiceChanged);
}

void DocumentsPanel::cb_SearchableClick()
{
    // The rule returns the choices unchanged; running it still applies them, so what depends on
    // cb_Searchable, such as the language button's visibility and enabled state, is brought up to
    // date.
    host_->runRule([](ScanChoices c, const ServerOffers&) { return c; });
}

void DocumentsPanel::btn_OcrLanguagesSelect(const QString& languages)
{
    host_->runRule([&languages](ScanChoices c, const ServerOffers&) {
        c.ocrLanguages = languages;
        return c;
    });
}
