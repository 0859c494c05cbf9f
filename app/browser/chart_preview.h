#pragma once
// The chart of one document as its measurement window draws it, for a
// preview: the document is read from its file when it is shown, and a file
// that cannot be read shows why.

#include <QWidget>
#include <memory>
#include <string>

class CWQDDoc;

class ChartPreview : public QWidget {
public:
    explicit ChartPreview(QWidget* parent);
    ~ChartPreview() override;

    // Reads and shows the document of path; "" shows nothing.
    void Show(const std::string& path);
    const std::string& Path() const { return m_path; }
    // The document shown; null when none is (or it could not be read).
    const CWQDDoc* Document() const { return m_doc.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_path;
    std::unique_ptr<CWQDDoc> m_doc;
    std::string m_error;
};
