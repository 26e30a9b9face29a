/*
 * Builds the instructions window: a stretched card pile picture, a read-only text box filled from
 * the bundled instructions text, and a Close button. build places the controls in twips. Form_Load
 * centres the window top first. Close unloads it.
 */
#include "frmInstr.h"

#include "assets/pictures.h"

#include <QFile>
#include <QStringDecoder>

namespace velmora {

using forms::CommandButton;
using forms::Image;
using forms::TextBox;
namespace colors = forms::colors;

frmInstr::frmInstr(forms::FormRegistry &registry, forms::Services &services) : forms::Form(registry, services) {}

QString frmInstr::instructionsText()
{
    QFile file(QStringLiteral(":/instructions.txt"));
    file.open(QIODevice::ReadOnly);
    // The resource is read as raw bytes and decoded as Windows-1252, so its characters outside
    // ASCII come out as that code page maps them.
    QStringDecoder decode("windows-1252");
    QString text = decode(file.readAll());
    // Each CR LF pair becomes a single "\n" before the text reaches the text box, so every line
    // ends with one break.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void frmInstr::build()
{
    setCaption(QStringLiteral("Instructions"));
    setClientSize(9285, 6150);
    setLayoutPosition(165, 510);
    setBackColor(colors::Black);
    setForeColor(colors::Red);
    setIcon(pictures::heartIcon());

    QWidget *c = client();
    Image1 = new Image(c, pictures::cardPile(), true);
    Image1->Move(120, 120, 735, 1095);

    Text1 = new TextBox(c, colors::Black, colors::Blue);
    Text1->Move(915, 375, 7455, 4995);
    Text1->setFont(forms::layoutFont(QStringLiteral("MS Sans Serif"), 12, true));
    Text1->setPlainText(instructionsText());

    Command1 = new CommandButton(c, QStringLiteral("&Close"));
    Command1->Move(7920, 5520, 1215, 495);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmInstr::Form_Load()
{
    centre(CentreOrder::TopFirst);
}

void frmInstr::Command1_Click()
{
    Unload();
}

} // namespace velmora
