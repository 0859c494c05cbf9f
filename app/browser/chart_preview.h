#pragma once
// The chart of one document as its measurement window draws it, for a
// preview; several documents overlaid as the compare window draws them, each
// in a colour of its own with a legend naming it. The documents are read
// from their files when they are shown, and a file that cannot be read
// shows why (alone) or "(no data)" in the legend (among others).

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class CWQDDoc;

class ChartPreview : public QWidget {
public:
    struct File {
        std::string path;
        std::string name;  // the legend's, when several are shown
    };

    explicit ChartPreview(QWidget* parent);
    ~ChartPreview() override;

    // Reads and shows the documents of files: one with its chart, several
    // overlaid (as many as the overlay tells apart, the first ones); none
    // shows nothing.
    void Show(const std::vector<File>& files);
    // The path of the one document shown; "" when none or several are.
    const std::string& Path() const;
    // The one document shown; null when none or several are (or it could
    // not be read).
    const CWQDDoc* Document() const;
    // How many documents are overlaid: 0 unless several are shown.
    std::size_t Overlaid() const { return m_shown.size() > 1 ? m_shown.size() : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        File file;
        std::unique_ptr<CWQDDoc> doc;
        std::string error;
    };

    std::vector<Shown> m_shown;
    std::size_t m_nAsked = 0;  // the files asked for, shown or not
};
