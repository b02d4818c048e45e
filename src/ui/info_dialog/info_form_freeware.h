#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class ClickablePicture;

// The about dialog: modeless, owned by nobody, one at a time.
class InfoFormFreeware : public QDialog
{
    Q_OBJECT

public:
    // Shows the one dialog, building it if none is open, else brings it to the front.
    static InfoFormFreeware* showInstance();
    // The open dialog, or nullptr.
    static InfoFormFreeware* instance();

    QPushButton* Btn(int index) const;
    QLabel* Label() const;
    ClickablePicture* Image1() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    InfoFormFreeware();
    void Form_Load();
    void Btn_Click(int index);
    void Image1_Click();

    QLabel* label_ = nullptr;
    ClickablePicture* image1_ = nullptr;
    QPushButton* buttons_[4] = {};
};
